// The built VST 2 module, loaded by a host of our own: it sounds exactly like
// the processor driven directly. (What it tells hosts: vst2/Vst2TableTest.cpp.)
#include "support/AllocationCounter.h"
#include "support/ProcessorFixture.h"
#include "vst2/ReferenceRender.h"
#include "vst2/Vst2Fixture.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>

namespace
{
using namespace quillfern::test;

using Vst2ModuleTest = Vst2ModuleFixture;

TEST_F (Vst2ModuleTest, ProcessesLikeTheProcessorInBothPrecisions)
{
    const auto blockSize = 256;
    module.start (44100.0f, blockSize);
    fx.setParameter (&fx, 1, 0.8f);  // Depth
    fx.setParameter (&fx, 2, 0.35f); // Snap

    const auto signal = testSignal (2, 6000);
    // The module renders in float while the processor below runs in double. The comparison is
    // exact after rounding to float, so the float path has to give the double result rounded once
    // at its output.
    const auto viaFloat = render<float> (signal, blockSize);

    auto processor = makeProcessor (2, 44100.0, blockSize);
    *processor->depthParam = 0.8f;
    *processor->snapParam = 0.35f;
    const auto direct = processInBlocks<double> (*processor, signal, blockSize);

    // The double path continues from the envelopes the float path left.
    const auto continued = testSignal (2, 3000, 9);
    // Switched without stopping the module, and the same processor object goes on below. Both
    // sides therefore enter the second signal with the state that 6000 samples left; a new
    // processor would differ from the first attack on.
    module.dispatch (effSetProcessPrecision, 0, 1 /* 64-bit */);
    const auto viaDouble = render<double> (continued, blockSize);
    const auto directContinued = processInBlocks<double> (*processor, continued, blockSize);

    double raised = 0.0;
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < direct.getNumSamples(); ++i)
        {
            ASSERT_EQ (viaFloat[(size_t) c][(size_t) i], static_cast<float> (direct.getSample (c, i))) << c << " " << i;
            // Sums how much louder the output is than the input. Equality alone would also hold if
            // both sides passed the signal through untouched.
            raised += std::abs (viaFloat[(size_t) c][(size_t) i]) - std::abs (signal[(size_t) c][(size_t) i]);
        }
        for (int i = 0; i < directContinued.getNumSamples(); ++i)
            ASSERT_EQ (viaDouble[(size_t) c][(size_t) i], directContinued.getSample (c, i)) << c << " " << i;
    }
    EXPECT_GT (raised, 1.0); // the module really processed: attacks are raised
}

TEST_F (Vst2ModuleTest, ProgramChunkIsTheSavedStateBothWays)
{
    // All three values differ from the defaults of 1, 0.3 and 0.6, so a chunk that was ignored
    // when loaded back would show in each parameter.
    fx.setParameter (&fx, 0, 0.0f);
    fx.setParameter (&fx, 1, 0.123f);
    fx.setParameter (&fx, 2, 1.0f);

    QuillfernAudioProcessor processor;
    *processor.enableParam = false;
    // This call takes the normalised value from 0 to 1, the same form in which the host's
    // setParameter hands it over.
    processor.depthParam->setValueNotifyingHost (0.123f);
    *processor.snapParam = 1.0f;
    juce::MemoryBlock expected;
    processor.getStateInformation (expected);

    void* chunk = nullptr;
    // The call returns the size and puts the address of the data in `chunk`. The test copies from
    // that memory and does not free it.
    const auto size = module.dispatch (effGetChunk, 0, 0, &chunk);
    ASSERT_NE (chunk, nullptr);
    // Compared byte for byte, so a state saved by either side can be loaded by the other.
    EXPECT_EQ (juce::MemoryBlock (chunk, static_cast<size_t> (size)), expected);

    juce::MemoryBlock defaults;
    QuillfernAudioProcessor().getStateInformation (defaults);
    // Here the size travels in the value argument and the data in the pointer. The bytes come from
    // a processor that was never touched, so loading them must bring the defaults back.
    module.dispatch (effSetChunk, 0, static_cast<t_fstPtrInt> (defaults.getSize()), defaults.getData());
    EXPECT_EQ (fx.getParameter (&fx, 0), 1.0f);
    EXPECT_FLOAT_EQ (fx.getParameter (&fx, 1), 0.3f);
    EXPECT_FLOAT_EQ (fx.getParameter (&fx, 2), 0.6f);
}

// A host's setParameter with values that are not numbers: NaN reads as 0 and
// infinities clamp into 0..1, so the output stays finite, is the rule's value's
// output, and follows a sane value from the very next sample.
TEST_F (Vst2ModuleTest, ParameterValuesThatAreNotNumbersNeverReachTheSound)
{
    const auto blockSize = 128;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // `written` goes to the module and `ruled` to the reference processor; from then on both must
    // sound the same.
    const struct
    {
        int index;
        float written, ruled;
    } cases[] = {
        { 1, nan, 0.0f },
        { 2, nan, 0.0f },
        { 1, inf, 1.0f },
        { 2, -inf, 0.0f },
    };

    const auto signal = testSignal (2, 3 * blockSize);
    // Block b covers samples b * 128 up to, but not including, (b + 1) * 128: block 1 is samples
    // 128 to 255 of each channel.
    const auto blockOf = [&] (int b)
    {
        std::vector<std::vector<float>> part;
        for (const auto& c : signal)
            part.emplace_back (c.begin() + b * blockSize, c.begin() + (b + 1) * blockSize);
        return part;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.written) + " into parameter " + std::to_string (c.index));
        // Restarted for each case because the reference is a new processor: envelopes left from
        // the case before would break the exact comparison.
        module.stop();
        module.start (48000.0f, blockSize);
        // Undoes what the case before wrote. 0.3 and 0.6 are the defaults, which is why the
        // reference needs no setting of its own.
        fx.setParameter (&fx, 1, 0.3f);
        fx.setParameter (&fx, 2, 0.6f);
        auto reference = makeProcessor (2, 48000.0, blockSize);
        auto* ruled = c.index == 1 ? reference->depthParam : reference->snapParam;

        // Block 0 runs on sane values, block 1 on the odd one and block 2 on 0.45. The last shows
        // that nothing of a NaN or an infinity stays behind in the running state.
        for (int b = 0; b < 3; ++b)
        {
            if (b == 1)
            {
                fx.setParameter (&fx, c.index, c.written);
                *ruled = c.ruled;
                EXPECT_EQ (fx.getParameter (&fx, c.index), c.ruled);
            }
            if (b == 2)
            {
                fx.setParameter (&fx, c.index, 0.45f);
                *ruled = 0.45f;
            }

            const auto part = blockOf (b);
            const auto out = render<float> (part, blockSize);
            const auto expected = processInBlocks<float> (*reference, part, blockSize);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    // Not covered by the equality below: if module and reference both gave the
                    // same infinity, they would compare equal.
                    ASSERT_TRUE (std::isfinite (out[(size_t) ch][(size_t) i])) << "block " << b << " sample " << i;
                    ASSERT_EQ (out[(size_t) ch][(size_t) i], expected.getSample (ch, i))
                        << "block " << b << " sample " << i;
                }
        }
    }
}

// The audio thread through the format wrapper: float and double, mono and
// stereo, blocks up to and beyond the announced size, parameters moving on
// another thread meanwhile.
// Under a sanitizer, which owns the allocator, everything still runs; only the
// count is not asserted.
TEST_F (Vst2ModuleTest, ProcessingThroughTheWrapperNeverAllocates)
{
    // A speaker arrangement with its entries in place, handed over as a raw pointer. The format
    // takes the input arrangement in the value argument and the output one in the pointer, and
    // here one struct serves as both.
    struct Arrangement
    {
        int type, numChannels;
        t_fstSpeakerProperties speakers[8];
    };

    // Stereo goes first, on the arrangement the module starts with. Mono has to be asked for, with
    // the module stopped, and a result of 1 means it was accepted.
    for (const auto numChannels : { 2, 1 })
    {
        SCOPED_TRACE (numChannels == 1 ? "mono" : "stereo");
        if (numChannels == 1)
        {
            Arrangement mono {};
            mono.type = kSpeakerArrMono;
            mono.numChannels = 1;
            module.stop();
            ASSERT_EQ (module.dispatch (effSetSpeakerArrangement, 0, reinterpret_cast<t_fstPtrInt> (&mono), &mono), 1);
        }

        // 3000 samples are almost twelve times the announced 256, so a buffer sized by the
        // announcement alone would have to grow during the call.
        const auto announced = 256, longest = 3000;
        const auto signal = testSignal (numChannels, longest);
        // All buffers are made here, before any counting, so that the test's own allocations stay
        // out of the figures.
        std::vector<std::vector<float>> floatIn (signal), floatOut (signal);
        std::vector<std::vector<double>> doubleIn, doubleOut;
        for (const auto& c : signal)
        {
            doubleIn.emplace_back (c.begin(), c.end());
            doubleOut.emplace_back (c.begin(), c.end());
        }
        // In mono, back() is the first channel again, so the second pointer stays valid without a
        // separate case.
        float* fIn[2] = { floatIn[0].data(), floatIn.back().data() };
        float* fOut[2] = { floatOut[0].data(), floatOut.back().data() };
        double* dIn[2] = { doubleIn[0].data(), doubleIn.back().data() };
        double* dOut[2] = { doubleOut[0].data(), doubleOut.back().data() };

        std::atomic<bool> running { true };
        std::thread automation (
            [&]
            {
                // Sweeps the three parameters at different speeds within 0 to 0.999: at i = 10
                // they get 0.03, 0.04 and 0.05.
                for (int i = 0; running; ++i)
                    for (int p = 0; p < 3; ++p)
                        fx.setParameter (&fx, p, static_cast<float> ((i * (p + 3)) % 1000) / 1000.0f);
            });

        for (const auto precision : { 0, 1 }) // 32-bit, then 64-bit
        {
            // Stopping, changing the precision and starting may allocate; they come before the
            // counter exists.
            module.stop();
            module.dispatch (effSetProcessPrecision, 0, precision);
            module.start (48000.0f, announced);

            for (const auto length : { 1, announced, longest })
            {
                // Lives for one block only, so a failure names the length and precision that
                // caused it.
                const ScopedAllocationCounter counter;
                if (precision == 0)
                    fx.processReplacing (&fx, fIn, fOut, length);
                else
                    fx.processDoubleReplacing (&fx, dIn, dOut, length);
                if (allocationCountingAvailable())
                {
                    EXPECT_TRUE (counter.count().none()) << "block of " << length << " at " << (precision ? 64 : 32)
                                                         << " bits: " << counter.count().allocations << " allocations, "
                                                         << counter.count().frees << " frees";
                }
            }
        }

        // Must come before the join, or the thread's loop never ends. The checks since the thread
        // started are EXPECTs for a reason: an ASSERT would return past this point and leave the
        // thread joinable.
        running = false;
        automation.join();
    }
}

// The render that the Windows build of the module is compared with.
TEST (Vst2Reference, WritesTheRenderThatOtherBuildsAreComparedWith)
{
    const auto render = renderThroughModule (modulePath(), testSignal (2, 6000));
    // These checks stand before the writing, so an empty or unprocessed render does not become the
    // reference.
    ASSERT_EQ (render.viaFloat.size(), 2u);
    ASSERT_EQ (render.viaDouble.size(), 2u);
    ASSERT_NE (render.viaFloat, render.input); // really processed
    ASSERT_TRUE (writeReference (render, QUILLFERN_VST2_REFERENCE_FILE));

    // Reads the file back and compares exactly: a format that rounded the samples would make other
    // builds fail for no fault of theirs.
    const auto back = readReference (QUILLFERN_VST2_REFERENCE_FILE);
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (back->input, render.input);
    EXPECT_EQ (back->viaFloat, render.viaFloat);
    EXPECT_EQ (back->viaDouble, render.viaDouble);
}

} // namespace
