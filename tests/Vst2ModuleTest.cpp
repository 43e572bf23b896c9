// The built VST 2 module, loaded by a host of our own, sounds exactly like
// the processor driven directly.
#include "support/ProcessorFixture.h"
#include "vst2/Vst2Module.h"

#include <gtest/gtest.h>

namespace
{
using namespace quillfern::test;

TEST (Vst2Module, ProcessesLikeTheProcessorWithParametersSetByTheHost)
{
    Vst2Module module (QUILLFERN_VST2_MODULE);
    ASSERT_TRUE (module.loaded()) << module.error();

    const auto blockSize = 256;
    module.start (44100.0f, blockSize);
    module.fx().setParameter (&module.fx(), 1, 0.8f);  // Depth
    module.fx().setParameter (&module.fx(), 2, 0.35f); // Snap

    auto signal = testSignal (2, 6000);
    auto throughHost = signal;
    module.process (throughHost, blockSize);

    auto processor = makeProcessor (2, 44100.0, blockSize);
    *processor->depthParam = 0.8f;
    *processor->snapParam = 0.35f;
    const auto direct = processInBlocks<float> (*processor, signal, blockSize);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < direct.getNumSamples(); ++i)
            ASSERT_EQ (throughHost[(size_t) c][(size_t) i], direct.getSample (c, i)) << c << " " << i;

    // The module really processed: the attack is raised.
    double differences = 0.0;
    for (int i = 0; i < direct.getNumSamples(); ++i)
        differences += std::abs (throughHost[0][(size_t) i] - signal[0][(size_t) i]);
    EXPECT_GT (differences, 1.0);
}

} // namespace
