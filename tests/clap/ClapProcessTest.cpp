// The built CLAP module's sound in our own CLAP host: bit for bit the VST 2
// module's in both precisions, with parameter changes on their own sample,
// in blocks of no frames, one frame and the largest announced, and after
// activation cycles; and the format's call order and threads, which a CLAP
// host's validator would check.
#include "clap/ClapFixture.h"
#include "clap/Vst2Comparison.h"
#include "support/AllocationCounter.h"
#include "support/TestSignal.h"
#include "vst2/ReferenceRender.h"

namespace
{
using namespace quillfern::test;

class ClapProcessTest : public ClapFixture
{
protected:
    std::vector<clap_id> ids = plugin->parameterIds();

    template <typename Sample>
    std::vector<std::vector<Sample>> renderFresh (const std::vector<std::vector<float>>& input, double sampleRate,
                                                  const std::vector<uint32_t>& blocks, uint32_t announced,
                                                  const std::vector<Change>& changes)
    {
        ClapPlugin instance (clapModule(), host);
        EXPECT_TRUE (instance.activate (sampleRate, 1, announced));
        auto output = instance.render<Sample> (input, blocks, asClapChanges (changes, ids));
        for (const auto status : instance.statuses())
            EXPECT_EQ (status, CLAP_PROCESS_CONTINUE);
        return output;
    }
};

TEST_F (ClapProcessTest, SoundsLikeTheVst2ModuleBitForBitInBothPrecisions)
{
    const auto reference = renderThroughModule (QUILLFERN_VST2_MODULE, testSignal (2, 6000));
    const std::vector<Change> settings { { 0, 1, ReferenceRender::depth }, { 0, 2, ReferenceRender::snap } };
    const std::vector<uint32_t> blocks { ReferenceRender::blockSize };
    const auto viaFloat =
        renderFresh<float> (reference.input, ReferenceRender::sampleRate, blocks, ReferenceRender::blockSize, settings);
    const auto viaDouble = renderFresh<double> (reference.input, ReferenceRender::sampleRate, blocks,
                                                ReferenceRender::blockSize, settings);
    ASSERT_EQ (reference.viaFloat.size(), 2u);
    EXPECT_EQ (viaFloat, reference.viaFloat);
    EXPECT_EQ (viaDouble, reference.viaDouble);
    EXPECT_NE (viaFloat, reference.input); // really processed
}

// The effect reads its parameters at every sample (Enable once per block): a
// change sent inside a block must sound from its own sample on, exactly as
// the VST 2 module sounds with the change made between two blocks there.
TEST_F (ClapProcessTest, ParameterChangesInsideABlockLandOnTheirSample)
{
    constexpr uint32_t blockSize = 4096;
    const auto signal = testSignal (2, blockSize, 3);
    const struct
    {
        const char* what;
        int index;
        float from, to;
        uint32_t frame;
    } cases[] = {
        { "Depth up mid-block", 1, 0.3f, 0.9f, 2450 },    { "Snap down mid-block", 2, 0.6f, 0.1f, 2461 },
        { "Enable off mid-block", 0, 1.0f, 0.0f, 3000 },  { "Enable on near the start", 0, 0.0f, 1.0f, 17 },
        { "Depth at the first frame", 1, 0.3f, 0.9f, 0 }, { "Depth at the last frame", 1, 0.9f, 0.2f, 4095 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const std::vector<Change> changes { { 0, c.index, c.from }, { c.frame, c.index, c.to } };
        const std::vector<Change> oneLater { { 0, c.index, c.from }, { c.frame + 1, c.index, c.to } };
        const auto viaFloat = renderFresh<float> (signal, 48000.0, { blockSize }, blockSize, changes);
        const auto viaDouble = renderFresh<double> (signal, 48000.0, { blockSize }, blockSize, changes);
        EXPECT_EQ (viaFloat, renderThroughVst2<float> (signal, 48000.0f, blockSize, changes));
        EXPECT_EQ (viaDouble, renderThroughVst2<double> (signal, 48000.0f, blockSize, changes));
        if (c.frame + 1 < blockSize)
        {
            EXPECT_NE (viaDouble, renderThroughVst2<double> (signal, 48000.0f, blockSize, oneLater));
        }
    }
}

TEST_F (ClapProcessTest, BlocksOfNoFramesChangeNothingButCarryTheirEvents)
{
    const auto signal = testSignal (2, 2048, 5);
    // A change at frame 512 arrives with the empty block there, after the block before it.
    const std::vector<Change> changes { { 512, 1, 0.9f } };
    const auto expected = renderThroughVst2<float> (signal, 48000.0f, 256, changes);
    EXPECT_EQ (renderFresh<float> (signal, 48000.0, { 256, 0 }, 256, changes), expected);
    EXPECT_EQ (renderFresh<float> (signal, 48000.0, { 0, 256 }, 256, changes), expected);

    ASSERT_TRUE (plugin->activate (48000.0, 1, 256));
    EXPECT_TRUE (plugin->render<double> (std::vector<std::vector<float>> (2), 256).front().empty());
    EXPECT_EQ (plugin->statuses(), std::vector<clap_process_status> { CLAP_PROCESS_CONTINUE });
}

TEST_F (ClapProcessTest, BlocksOfOneFrameAndOfTheLargestAnnouncedSize)
{
    const struct
    {
        uint32_t announced, block, frames;
    } cases[] = { { 1, 1, 3000 }, { 64, 1, 3000 }, { 8192, 8192, 3 * 8192 + 7 }, { 65536, 65536, 65536 + 100 } };
    const std::vector<Change> settings { { 0, 1, 0.8f }, { 0, 2, 0.35f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "blocks of " << c.block << " frames, up to " << c.announced);
        const auto signal = testSignal (2, static_cast<int> (c.frames), 9);
        EXPECT_EQ (renderFresh<float> (signal, 44100.0, { c.block }, c.announced, settings),
                   renderThroughVst2<float> (signal, 44100.0f, static_cast<int> (c.block), settings));
        EXPECT_EQ (renderFresh<double> (signal, 44100.0, { c.block }, c.announced, settings),
                   renderThroughVst2<double> (signal, 44100.0f, static_cast<int> (c.block), settings));
    }
}

// Each activation starts from silence, whatever ran before and at what rate.
TEST_F (ClapProcessTest, EachActivationStartsAfresh)
{
    const auto signal = testSignal (2, 4000, 11);
    const auto expected = renderThroughVst2<float> (signal, 44100.0f, 512);
    for (const auto rate : { 44100.0, 96000.0, 44100.0, 22050.0, 44100.0 })
    {
        ASSERT_TRUE (plugin->activate (rate, 32, 512));
        const auto output = plugin->render<float> (signal, 512);
        if (rate == 44100.0)
            EXPECT_EQ (output, expected);
        else
            EXPECT_NE (output, expected);
        plugin->deactivate();
    }
}

// The library notes two unfinished places of its own once per program, on the
// first block it processes in each precision (a message string it then
// drops); from then on no block allocates, whatever the host sends with it.
TEST_F (ClapProcessTest, ProcessingAllocatesNothingOnceUnderWay)
{
    if (! allocationCountingAvailable())
        GTEST_SKIP() << "this build cannot count the module's allocations (sanitizer, or Windows)";
    const auto signal = testSignal (2, 8192, 13);
    std::vector<ParamChange> automation;
    for (uint32_t frame = 0; frame < 8192; frame += 97)
        automation.push_back ({ frame, ids[frame % 3], (frame % 1000) / 1000.0 });
    {
        ClapPlugin first (clapModule(), host);
        ASSERT_TRUE (first.activate (48000.0, 1, 64));
        first.render<float> (testSignal (2, 64), 64);
        first.render<double> (testSignal (2, 64), 64);
        EXPECT_LE (first.processAllocations(), 2);
    }

    ASSERT_TRUE (plugin->activate (48000.0, 1, 1024));
    plugin->render<float> (signal, { 1024, 1, 0, 333 }, automation);
    EXPECT_EQ (plugin->processAllocations(), 0);
    plugin->render<double> (signal, { 1024, 1, 0, 333 }, automation);
    EXPECT_EQ (plugin->processAllocations(), 0);
}

} // namespace
