#pragma once

// One host and one instance of the built CLAP module's plug-in per test; the
// module stays loaded for the whole program, as a host keeps it.

#include "clap/ClapPlugin.h"

#include <gtest/gtest.h>

#include <memory>

namespace quillfern::test
{

inline const ClapModule& clapModule()
{
    static const ClapModule module (clapModulePath());
    return module;
}

class ClapFixture : public ::testing::Test
{
protected:
    ClapHost host;
    std::unique_ptr<ClapPlugin> plugin = makePlugin();

    std::unique_ptr<ClapPlugin> makePlugin() { return std::make_unique<ClapPlugin> (clapModule(), host); }

    void SetUp() override
    {
        ASSERT_TRUE (clapModule().loaded()) << clapModule().error();
        ASSERT_TRUE (plugin->created());
    }

    // Whatever the test did, the plug-in never saw us misbehave, nor we it.
    void TearDown() override
    {
        plugin.reset();
        EXPECT_EQ (host.misbehaviour(), std::vector<std::string>());
        EXPECT_EQ (host.wrongThreadCalls(), std::vector<std::string>());
    }
};

} // namespace quillfern::test
