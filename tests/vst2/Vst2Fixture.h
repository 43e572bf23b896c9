#pragma once

// One instance of the built VST 2 module per test.
#include "vst2/Vst2Module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace quillfern::test
{

constexpr int fourCC (const char (&code)[5])
{
    return (code[0] << 24) | (code[1] << 16) | (code[2] << 8) | code[3];
}

// The module this build made (QUILLFERN_VST2_MODULE), or another copy of it
// named by the environment (the package check runs these tests against the
// module unpacked from the .deb).
inline const char* modulePath()
{
    const char* other = std::getenv ("QUILLFERN_VST2_MODULE");
    return other != nullptr && *other != 0 ? other : QUILLFERN_VST2_MODULE;
}

class Vst2ModuleFixture : public ::testing::Test
{
protected:
    Vst2Module module { modulePath() };
    AEffect& fx = module.fx();

    void SetUp() override { ASSERT_TRUE (module.loaded()) << module.error(); }

    t_fstPtrInt canDo (const char* what) { return module.dispatch (effCanDo, 0, 0, const_cast<char*> (what)); }

    // Renders a test signal through the module's float or double path.
    template <typename Sample>
    std::vector<std::vector<Sample>> render (const std::vector<std::vector<float>>& signal, int blockSize)
    {
        std::vector<std::vector<Sample>> channels;
        for (const auto& c : signal)
            channels.emplace_back (c.begin(), c.end());
        module.process (channels, blockSize);
        return channels;
    }
};

} // namespace quillfern::test
