// The processor as a host drives it: paths, layouts, parameters, lifecycle.
#include "engine/KnobReading.h"
#include "engine/TransientEngine.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorFixture.h"
#include "support/ScopedInstructionSet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace
{
using namespace quillfern::test;

// The limit itself passes: 1e-8f is kept, while 5e-9f becomes zero. A NaN would fail the size
// comparison anyway, but an infinity passes it, so the finite test is needed. The comparison is
// made in single precision before the value is widened.
double cleanSample (float x)
{
    return std::isfinite (x) && std::fabs (x) >= 1e-8f ? static_cast<double> (x) : 0.0;
}

// What the processor must give: every frame through the engine, in double
// precision, with near-silent and non-finite samples taken as zero.
std::vector<std::vector<double>> expectedOutput (const std::vector<std::vector<float>>& in, double sampleRate,
                                                 float depth = 0.3f, float snap = 0.6f)
{
    // With one channel the engine is given that sample as both left and right, and both output
    // pointers lead to the same place. The input must hold at least one channel, since its first
    // one sets the length.
    const auto mono = in.size() == 1;
    std::vector<std::vector<double>> out (in.size(), std::vector<double> (in[0].size()));
    // The state starts at zero, as in a freshly prepared processor, and runs through the whole
    // signal without a break. A processor fed the same signal in blocks can match it only if it
    // carries its envelopes from one block to the next. The default depth and snap are the
    // parameters' declared defaults, so a processor whose knobs were not touched can be compared
    // directly.
    double state[quillfern::engineStateSize] = {};

    for (size_t i = 0; i < in[0].size(); ++i)
    {
        const auto l = cleanSample (in[0][i]);
        const auto r = cleanSample (in[mono ? 0 : 1][i]);
        quillfern::processTransientSample (state, l, r, &out[0][i], mono ? &out[0][i] : &out[1][i], sampleRate,
                                           (double) depth, (double) snap, mono);
    }
    return out;
}

// The comparison is exact, with no tolerance, and a NaN fails it because it does not equal itself.
// The sizes are checked first so that no sample is read outside the smaller buffer. A failed
// assertion leaves only this helper; the calling test goes on to its next line.
template <typename Sample>
void expectBuffersEqual (const juce::AudioBuffer<Sample>& actual, const juce::AudioBuffer<Sample>& expected)
{
    ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels());
    ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());
    for (int c = 0; c < actual.getNumChannels(); ++c)
        for (int i = 0; i < actual.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (c, i), expected.getSample (c, i)) << "channel " << c << " sample " << i;
}

// The parameter is the number of channels, 1 or 2, so each test written on this class runs once in
// mono and once in stereo.
class ProcessorPaths : public ::testing::TestWithParam<int>
{
};

TEST_P (ProcessorPaths, BothPathsGiveTheEngineResult)
{
    const auto numChannels = GetParam();
    const auto in = testSignal (numChannels, 9000);
    const auto expected = expectedOutput (in, 48000.0);

    // Each path gets its own processor, because processing moves the envelopes on and a second run
    // through the same one would start from another state.
    auto viaDouble = makeProcessor (numChannels);
    auto viaFloat = makeProcessor (numChannels);
    const auto d = processInBlocks<double> (*viaDouble, in, 512);
    const auto f = processInBlocks<float> (*viaFloat, in, 512);

    for (int c = 0; c < numChannels; ++c)
    {
        for (int i = 0; i < d.getNumSamples(); ++i)
        {
            ASSERT_EQ (d.getSample (c, i), expected[(size_t) c][(size_t) i]) << c << " " << i;
            // The float path differs from the double path only by its final rounding.
            ASSERT_EQ (f.getSample (c, i), static_cast<float> (d.getSample (c, i))) << c << " " << i;
        }
    }
}

TEST_P (ProcessorPaths, EnableOffPassesBitForBitAndResumesTheEnvelopes)
{
    const auto numChannels = GetParam();
    const auto in = testSignal (numChannels, 3000);

    auto processor = makeProcessor (numChannels);
    // This processor is the reference for what bypass must do to the envelopes: nothing. It
    // receives samples 0 to 999 and then 2000 to 2999, and is not shown the bypassed third at all.
    // Had the other one followed the audio while disabled, the last third would differ.
    auto continuous = makeProcessor (numChannels);

    // First third enabled, middle third bypassed (float and double), last third enabled.
    juce::MidiBuffer midi;
    auto first = toBuffer<double> (in, 0, 1000);
    processor->processBlock (first, midi);
    auto reference = toBuffer<double> (in, 0, 1000);
    continuous->processBlock (reference, midi);

    *processor->enableParam = false;
    auto dryDouble = toBuffer<double> (in, 1000, 500);
    auto dryFloat = toBuffer<float> (in, 1500, 500);
    processor->processBlock (dryDouble, midi);
    processor->processBlock (dryFloat, midi);
    // The bypassed blocks are compared with new copies of the input, since processing overwrote
    // the buffers. Samples 1000 to 1499 go through in double and 1500 to 1999 in float, so both
    // paths are seen to leave the audio alone.
    expectBuffersEqual (dryDouble, toBuffer<double> (in, 1000, 500));
    expectBuffersEqual (dryFloat, toBuffer<float> (in, 1500, 500));

    *processor->enableParam = true;
    auto last = toBuffer<double> (in, 2000, 1000);
    processor->processBlock (last, midi);
    auto lastReference = toBuffer<double> (in, 2000, 1000);
    continuous->processBlock (lastReference, midi);
    expectBuffersEqual (last, lastReference);
}

TEST_P (ProcessorPaths, NearSilentAndNonFiniteSamplesBecomeExactZero)
{
    const auto numChannels = GetParam();
    auto in = testSignal (numChannels, 2000);
    auto cleaned = in;
    // The first two values lie just under the 1e-8 limit, one of each sign; the other three are
    // not finite.
    const float bad[] = { 5e-9f, -9.9e-9f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    for (size_t k = 0; k < std::size (bad); ++k)
        for (auto c = 0; c < numChannels; ++c)
        {
            // The bad samples land at 100, 400, 700, 1000 and 1300, with ordinary audio between
            // them. That audio shows whether a bad sample has disturbed the envelopes: one NaN
            // kept in the state would spoil what follows. The cleaned copy holds true zeros, so
            // the expected result does not rest on cleanSample judging these values correctly.
            in[(size_t) c][100 + 300 * k] = bad[k];
            cleaned[(size_t) c][100 + 300 * k] = 0.0f;
        }

    auto processor = makeProcessor (numChannels);
    const auto out = processInBlocks<float> (*processor, in, 256);
    const auto expected = expectedOutput (cleaned, 48000.0);

    for (int c = 0; c < numChannels; ++c)
    {
        for (size_t k = 0; k < std::size (bad); ++k)
            EXPECT_EQ (out.getSample (c, (int) (100 + 300 * k)), 0.0f);
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (c, i), (float) expected[(size_t) c][(size_t) i]) << i;
    }
}

// Finite doubles beyond what single precision holds come only from a faulty
// upstream plug-in; near the largest double, twice the input overflows. They
// are silenced like non-finite samples, and the envelopes stay finite.
TEST_P (ProcessorPaths, DoublesBeyondSinglePrecisionAreSilencedLikeNonFiniteOnes)
{
    const auto numChannels = GetParam();
    const auto largest = std::numeric_limits<double>::max();
    const auto floatLargest = static_cast<double> (std::numeric_limits<float>::max());
    // The largest double becomes infinite when doubled, while half of it just stays finite. The
    // last entry is the first double above the single-precision range, so it tests the limit from
    // directly outside; the test after this one sends the limit itself.
    const double huge[] = { largest, -largest, largest / 2.0, 1e300, -1e100, std::nextafter (floatLargest, largest) };

    const auto signal = testSignal (numChannels, 2500);
    auto in = toBuffer<double> (signal);
    auto cleaned = signal;
    for (size_t k = 0; k < std::size (huge); ++k)
        for (int c = 0; c < numChannels; ++c)
        {
            // The values are written into the double buffer because the float vectors cannot hold
            // them. They sit 400 samples apart, from 100 to 2100, leaving room in between to see
            // that the envelopes recovered nothing from them.
            in.setSample (c, (int) (100 + 400 * k), huge[k]);
            cleaned[(size_t) c][100 + 400 * k] = 0.0f;
        }

    auto processor = makeProcessor (numChannels);
    juce::MidiBuffer midi;
    processor->processBlock (in, midi);
    const auto expected = expectedOutput (cleaned, 48000.0);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < in.getNumSamples(); ++i)
            ASSERT_EQ (in.getSample (c, i), expected[(size_t) c][(size_t) i]) << c << " " << i;
}

// The loudest sample that passes: the largest single-precision value, 770 dB
// over full scale, twice that after stage 1. The 1000:1 limiter lets 0.78 dB
// of it through, plus what its 0.01 ms attack leaves on the first sample
// (0.05 dB at 48 kHz); the output stays finite and within that bound.
TEST_P (ProcessorPaths, LargestSinglePrecisionSamplesStayWithinTheLimitersBound)
{
    const auto numChannels = GetParam();
    auto processor = makeProcessor (numChannels);
    auto signal = testSignal (numChannels, 3000);
    for (auto& channel : signal)
        for (size_t i = 1000; i < 2000; ++i)
            channel[i] = (i / 7) % 2 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();

    const auto out = processInBlocks<double> (*processor, signal, 256);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (out.getSample (c, i))) << c << " " << i;
            // The bound is the 0.78 dB and 0.05 dB named above, 0.83 dB together, rounded up to
            // 0.85 dB. As a sample value that is 10^(0.85/20), about 1.103.
            ASSERT_LE (std::abs (out.getSample (c, i)), std::pow (10.0, 0.85 / 20.0)) << c << " " << i;
        }
    EXPECT_GT (std::abs (out.getSample (0, 1500)), 0.9); // it is limited, not silenced
}

TEST (AllocationCounter, SeesAllocationsAndFreesOnThisThread)
{
    if (! allocationCountingAvailable())
        GTEST_SKIP() << "the sanitizer owns the allocator";

    AllocationCount seen;
    {
        const ScopedAllocationCounter counter;
        void* volatile block = std::malloc (16); // volatile: the pair must not be optimised away
        std::free (block);
        std::vector<float> v (100);
        v[0] = 1.0f;
        // The count is read while the vector is still alive: malloc and the vector make two
        // allocations, but only the malloc block has been freed. The result is kept outside the
        // scope so that the checks below run after the counter is gone.
        seen = counter.count();
    }
    EXPECT_EQ (seen.allocations, 2);
    EXPECT_EQ (seen.frees, 1);
}

// Under a sanitizer, which owns the allocator, the blocks and the automation
// thread still run (its checks see them); only the count is not asserted.
TEST_P (ProcessorPaths, ProcessBlockNeverAllocatesWhileParametersMove)
{
    const auto numChannels = GetParam();
    auto processor = makeProcessor (numChannels, 48000.0, 256);
    const auto in = testSignal (numChannels, 3000);
    // Both sample buffers are allocated here, ahead of any counting, and reused in all rounds.
    // Processing works in place, so later rounds run on audio that was already processed; that is
    // fine here, as no sample values are checked.
    auto floats = toBuffer<float> (in);
    auto doubles = toBuffer<double> (in);
    juce::MidiBuffer midi;

    // Another thread moves every parameter, as a host's automation or the
    // editor would, while the audio thread processes.
    std::atomic<bool> running { true };
    std::thread automation (
        [&]
        {
            for (int i = 0; running; ++i)
            {
                // Depth climbs from 0 to 0.999 in steps of a thousandth and starts over, and Snap
                // does so seven times as fast. Enable is off for one turn in fifty, so blocks
                // mostly meet the engine switched on.
                processor->depthParam->setValueNotifyingHost (static_cast<float> (i % 1000) / 1000.0f);
                processor->snapParam->setValueNotifyingHost (static_cast<float> ((i * 7) % 1000) / 1000.0f);
                processor->enableParam->setValueNotifyingHost (i % 50 == 0 ? 0.0f : 1.0f);
            }
        });

    // On every instruction set the engine's vector maths can pick here.
    for (const auto set : allInstructionSets)
    {
        const ScopedInstructionSet instructionSet (set);
        // A set that did not come into use is passed over, so a run covers those the machine
        // offers.
        if (! instructionSet.inUse())
            continue;

        for (int round = 0; round < 20; ++round)
        {
            for (const auto length : { 0, 1, 256, 3000 }) // up to and beyond the announced size
            {
                // These buffers only point at the samples allocated above, so no length may exceed
                // the 3000 samples held there. They are built before the counter starts, which
                // leaves just the two processing calls to be counted.
                juce::AudioBuffer<float> f (floats.getArrayOfWritePointers(), numChannels, length);
                juce::AudioBuffer<double> d (doubles.getArrayOfWritePointers(), numChannels, length);

                const ScopedAllocationCounter counter;
                processor->processBlock (f, midi);
                processor->processBlock (d, midi);
                if (allocationCountingAvailable())
                {
                    ASSERT_TRUE (counter.count().none())
                        << instructionSetName (set) << ", block of " << length << ": " << counter.count().allocations
                        << " allocations, " << counter.count().frees << " frees";
                }
            }
        }
    }

    // The flag must be cleared before the join, since the thread leaves its loop only when it sees
    // it; in the other order the join would wait forever.
    running = false;
    automation.join();
}

// The lambda supplies the ending of each test name, so a failure reads Mono or Stereo instead of
// an index. The names must be unique within the suite.
INSTANTIATE_TEST_SUITE_P (MonoAndStereo, ProcessorPaths, ::testing::Values (1, 2),
                          [] (const ::testing::TestParamInfo<int>& p) { return p.param == 1 ? "Mono" : "Stereo"; });

TEST (Processor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    // Equal input and output are not enough: the surround, quadraphonic and disabled pairs match
    // and are still refused. The mixed mono and stereo pairs show that each side being supported
    // is not enough either.
    const struct
    {
        Set in, out;
        bool accepted;
    } cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::mono(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::disabled(), Set::disabled(), false },
        { Set::stereo(), Set::disabled(), false },
    };

    QuillfernAudioProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Processor, PrepareToPlayClearsTheEnvelopesAndReleaseResourcesKeepsThem)
{
    const auto in = testSignal (2, 2000);
    juce::MidiBuffer midi;

    // This processor sees only the second half of the signal, so its output is what cleared
    // envelopes give there.
    auto fresh = makeProcessor (2);
    auto expectedAfterPrepare = toBuffer<double> (in, 1000, 1000);
    fresh->processBlock (expectedAfterPrepare, midi);

    auto prepared = makeProcessor (2);
    auto released = makeProcessor (2);
    auto continuous = makeProcessor (2);
    // All three take in the same first half, so they hold equal envelopes when their treatment
    // parts below: one is prepared again, one is released and one is left alone.
    for (auto* p : { prepared.get(), released.get(), continuous.get() })
    {
        auto first = toBuffer<double> (in, 0, 1000);
        p->processBlock (first, midi);
    }

    prepared->prepareToPlay (48000.0, 512);
    released->releaseResources();

    auto afterPrepare = toBuffer<double> (in, 1000, 1000);
    auto afterRelease = toBuffer<double> (in, 1000, 1000);
    auto uninterrupted = toBuffer<double> (in, 1000, 1000);
    prepared->processBlock (afterPrepare, midi);
    released->processBlock (afterRelease, midi);
    continuous->processBlock (uninterrupted, midi);

    expectBuffersEqual (afterPrepare, expectedAfterPrepare);
    expectBuffersEqual (afterRelease, uninterrupted);
}

// Runs one long block on another thread and applies `change` while it runs,
// a third of the way in by the time a spare processor takes for the same
// block, however fast the engine is; returns the processed block.
template <typename Change>
juce::AudioBuffer<double> processWhileChanging (QuillfernAudioProcessor& processor,
                                                const std::vector<std::vector<float>>& in, Change change)
{
    auto block = toBuffer<double> (in);
    // The lambda is called on the spot and yields the time for one run. The spare processor has
    // the same layout and block size and works on a copy, so the real block is still unprocessed
    // when its turn comes.
    const auto timed = [&]
    {
        auto spare = makeProcessor (block.getNumChannels(), 48000.0, block.getNumSamples());
        auto copy = block;
        juce::MidiBuffer midi;
        const auto started = std::chrono::steady_clock::now();
        spare->processBlock (copy, midi);
        return std::chrono::steady_clock::now() - started;
    }();
    std::atomic<bool> started { false };
    std::thread audio (
        [&]
        {
            juce::MidiBuffer midi;
            started = true;
            processor.processBlock (block, midi);
        });
    // Waiting for the flag keeps the time needed to start the thread out of the delay. If the
    // spare took 90 ms, the change is made about 30 ms after the audio thread has begun.
    while (! started)
        std::this_thread::yield();
    std::this_thread::sleep_for (timed / 3);
    change();
    // The audio thread writes to the block until it ends, so the block may not be read or returned
    // before the join.
    audio.join();
    return block;
}

TEST (Processor, DepthAndSnapChangesLandAtTheNextSample)
{
    // Thirty seconds of audio, 1,440,000 samples, go through as one block, so that processing
    // lasts long enough for the change to arrive in the middle of it.
    const auto n = 48000 * 30;
    const auto in = testSignal (2, n);
    const auto before = expectedOutput (in, 48000.0);

    for (const auto changeDepth : { true, false })
    {
        SCOPED_TRACE (changeDepth ? "Depth" : "Snap");
        auto processor = makeProcessor (2, 48000.0, n);
        auto* changed = changeDepth ? processor->depthParam : processor->snapParam;
        const auto out = processWhileChanging (*processor, in, [&] { *changed = 0.95f; });

        // The first sample that differs from the old value's output is where
        // the change landed; from there on, the output is the new value's.
        int changeAt = 0;
        // The place where the change lands depends on thread timing, so it is found from the
        // output and not assumed. Only the left channel is searched; the loop below then holds
        // both channels to the same sample.
        while (changeAt < n && out.getSample (0, changeAt) == before[0][(size_t) changeAt])
            ++changeAt;
        // Zero would mean that the new value was already in force at the first sample, and then
        // the test would not have seen a change during the block.
        ASSERT_GT (changeAt, 0);
        ASSERT_LT (changeAt, n) << "the change did not land within the block";

        const auto newValue = changed->get(); // 0.95 on the parameter's grid
        double state[quillfern::engineStateSize] = {};
        // The engine is run again from the first sample, with the old value up to the change and
        // the new one after it. Starting at the change would not do, because the envelopes there
        // depend on all the audio before it.
        for (int i = 0; i < n; ++i)
        {
            auto l = cleanSample (in[0][(size_t) i]), r = cleanSample (in[1][(size_t) i]);
            const auto depth = (changeDepth && i >= changeAt) ? newValue : 0.3f;
            const auto snap = (! changeDepth && i >= changeAt) ? newValue : 0.6f;
            quillfern::processTransientSample (state, l, r, &l, &r, 48000.0, depth, snap, false);
            ASSERT_EQ (out.getSample (0, i), l) << i;
            ASSERT_EQ (out.getSample (1, i), r) << i;
        }
    }
}

// A run is given to the engine with its knobs held only where every value
// read in it is the first's, bit for bit: a change at any sample of the run,
// of either knob, even to the other zero, sends every sample's values.
TEST (Processor, KnobsCountAsHeldOnlyWhereNoSampleOfTheRunReadsAnotherValue)
{
    const float others[] = { 0.95f, -0.0f, std::nextafter (0.3f, 1.0f), std::numeric_limits<float>::quiet_NaN() };
    for (const auto length : { 1, 2, 63, 64, 65, 512 })
        for (const auto knob : { 0, 1 })
            for (const auto other : others)
                for (int changeAt = 0; changeAt <= length; ++changeAt)
                {
                    // Depth reads 0.3 and Snap 0.0 until `changeAt`, where one of them reads `other`.
                    int reads[2] = {};
                    const auto reader = [&] (int which, float before) {
                        return [&, which, before]
                        { return which == knob && reads[which]++ >= changeAt ? other : before; };
                    };
                    float depths[512], snaps[512];
                    const auto held =
                        quillfern::readKnobsAtEverySample (reader (0, 0.3f), reader (1, 0.0f), depths, snaps, length);

                    ASSERT_EQ (held, changeAt == 0 || changeAt == length)
                        << "length " << length << ", knob " << knob << ", change at " << changeAt;
                    for (int i = 0; i < length; ++i)
                    {
                        const auto want = i >= changeAt ? other : (knob == 0 ? 0.3f : 0.0f);
                        const auto got = knob == 0 ? depths[i] : snaps[i];
                        ASSERT_EQ (std::memcmp (&got, &want, sizeof got), 0) << "sample " << i;
                    }
                }
}

// A host can write values that are not numbers (a type-in box parsing "nan",
// a broken automation lane). The rule: NaN reads as 0, infinities clamp into
// 0..1. The parameter holds the rule's value, the output is the rule's value's
// output, and once a sane value arrives the very next sample is that value's.
TEST (Processor, KnobValuesThatAreNotNumbersFollowTheRule)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* what;
        float written, ruled;
        // The written value goes in by one of two routes, the host's setter or a direct
        // assignment, and the rule must hold on both.
        bool normalised; // through the host's setter, else assigned as a real value
    } cases[] = {
        { "NaN from the host", nan, 0.0f, true },  { "negative NaN from the host", -nan, 0.0f, true },
        { "+inf from the host", inf, 1.0f, true }, { "-inf from the host", -inf, 0.0f, true },
        { "NaN assigned", nan, 0.0f, false },      { "+inf assigned", inf, 1.0f, false },
    };

    const auto block = 256;
    const auto in = testSignal (2, 3 * block);
    juce::MidiBuffer midi;

    for (const auto& c : cases)
    {
        for (const auto depth : { true, false })
        {
            SCOPED_TRACE (std::string (c.what) + (depth ? " into Depth" : " into Snap"));
            auto hostile = makeProcessor (2, 48000.0, block);
            auto reference = makeProcessor (2, 48000.0, block);
            auto* written = depth ? hostile->depthParam : hostile->snapParam;
            // The reference processor is given the ruled value by plain assignment, so equal
            // output shows that the bad value acts exactly like the one the rule names.
            auto* ruled = depth ? reference->depthParam : reference->snapParam;

            for (int b = 0; b < 3; ++b)
            {
                // The first block runs on the defaults, so the envelopes are already moving when
                // the bad value arrives. It stays for the second block, and the third begins with
                // 0.45 to show that nothing of it remains.
                if (b == 1)
                {
                    if (c.normalised)
                        written->setValueNotifyingHost (c.written);
                    else
                        *written = c.written;
                    *ruled = c.ruled;
                    EXPECT_EQ (written->get(), c.ruled);
                    // The cast is needed because the float parameter class hides its normalised
                    // getter; it is public in the base class. The real and the normalised value
                    // may both be compared with the rule because the range is 0 to 1.
                    EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (written)->getValue(), c.ruled);
                }
                if (b == 2)
                {
                    *written = 0.45f; // a sane value arrives
                    *ruled = 0.45f;
                }

                auto a = toBuffer<double> (in, b * block, block);
                auto r = toBuffer<double> (in, b * block, block);
                hostile->processBlock (a, midi);
                reference->processBlock (r, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block; ++i)
                    {
                        // Comparing alone would accept two equal infinities, so finiteness is
                        // checked separately.
                        ASSERT_TRUE (std::isfinite (a.getSample (ch, i))) << "block " << b << " sample " << i;
                        ASSERT_EQ (a.getSample (ch, i), r.getSample (ch, i)) << "block " << b << " sample " << i;
                    }
            }
        }
    }
}

TEST (Processor, EnableChangesLandAtTheNextBlock)
{
    const auto n = 48000 * 30;
    const auto in = testSignal (2, n);
    auto processor = makeProcessor (2, 48000.0, n);

    // Enable is switched off while the block runs, yet the whole block must match the enabled
    // output. A processor that looked at the switch for each sample would let dry audio through
    // partway.
    const auto out = processWhileChanging (*processor, in, [&] { *processor->enableParam = false; });
    const auto expected = expectedOutput (in, 48000.0);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ (out.getSample (0, i), expected[0][(size_t) i]) << i;

    juce::MidiBuffer midi;
    auto next = toBuffer<double> (in, 0, 1000);
    // The following block is the first to see the switch, and it must come back exactly as it went
    // in.
    processor->processBlock (next, midi);
    expectBuffersEqual (next, toBuffer<double> (in, 0, 1000));
}

TEST (Processor, ParametersAreDeclaredAsHostsExpect)
{
    QuillfernAudioProcessor processor;
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), 3);

    const struct
    {
        const char* id;
        const char* name;
        // The order of these entries counts as well as their content, since the module tests
        // address the parameters by index. The IDs reach into saved states too: the VST 2 trap
        // test looks for dbDepth in the chunk.
        float defaultValue;
    } expected[] = { { "dbEnable", "Enable", 1.0f }, { "dbDepth", "Depth", 0.3f }, { "dbRatio", "Snap", 0.6f } };
    for (int i = 0; i < 3; ++i)
    {
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), expected[i].id);
        EXPECT_EQ (p->getName (100), expected[i].name);
        // The host reads defaults as normalised values. They equal the real ones here because the
        // knobs run from 0 to 1 and Enable counts as 1 when on.
        EXPECT_EQ (p->getDefaultValue(), expected[i].defaultValue);
        EXPECT_EQ (p->getValue(), expected[i].defaultValue);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
    }
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_EQ (processor.getName(), "Quillfern");
}

TEST (Processor, KnobValuesSnapToThousandthsButShowTwoDecimals)
{
    QuillfernAudioProcessor processor;
    // A step of the grid is 0.001; the stored value sits on it to float rounding.
    *processor.depthParam = 0.12345f;
    // 0.12345 goes to the nearest thousandth, 0.123. The tolerance is far smaller than a step of
    // the grid but leaves room for a grid value that is not exact in single precision.
    EXPECT_NEAR (processor.depthParam->get(), 0.123f, 1e-7f);
    juce::AudioProcessorParameter& depth = *processor.depthParam;
    EXPECT_EQ (depth.getValue(), processor.depthParam->get()); // normalised and real are the same number
    EXPECT_EQ (processor.depthParam->getCurrentValueAsText(), "0.12");
    EXPECT_EQ (processor.snapParam->getCurrentValueAsText(), "0.60");
    // Typed text lands on the same grid, so 0.4567 becomes 0.457, and the host's setter below
    // takes 0.7777 to 0.778. A value therefore does not depend on the route by which it came.
    EXPECT_NEAR (depth.getValueForText ("0.4567"), 0.457f, 1e-7f);

    processor.snapParam->setValueNotifyingHost (0.7777f);
    EXPECT_NEAR (processor.snapParam->get(), 0.778f, 1e-7f);
}

// What a host asks of the plug-in it creates.
TEST (Processor, AnswersTheFixedQuestionsOfAnEffect)
{
    const std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    auto& processor = *plugin;
    EXPECT_TRUE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);

    // Indices outside the single program are tried on purpose: selecting one must leave program 0
    // current, and asking for its name must give an empty text.
    for (const auto index : { -1, 0, 1, 7 })
    {
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_EQ (processor.getProgramName (index), "");
    }
}

// The one program is unnamed everywhere but in VST3, whose hosts show it in a
// preset list and reject an empty name there.
TEST (Processor, NamesItsProgramOnlyForVst3Hosts)
{
    const struct
    {
        juce::AudioProcessor::WrapperType wrapper;
        const char* name;
    } cases[] = { { juce::AudioProcessor::wrapperType_VST, "" },
                  { juce::AudioProcessor::wrapperType_VST3, "Default" },
                  { juce::AudioProcessor::wrapperType_LV2, "" },
                  { juce::AudioProcessor::wrapperType_Standalone, "" } };
    for (const auto& c : cases)
    {
        // The wrapper type is picked up while the processor is constructed, so it has to be set
        // just before. It is put back to undefined straight afterwards, so that processors made
        // later do not pass for this format's.
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.wrapper);
        QuillfernAudioProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        EXPECT_EQ (processor.getProgramName (0), c.name) << c.wrapper;
        // The name belongs to index 0 only; even for VST3 an index past the one program gives an
        // empty text.
        EXPECT_EQ (processor.getProgramName (1), "") << c.wrapper;
    }
}

TEST (Processor, ZeroLengthBlockChangesNothing)
{
    const auto in = testSignal (2, 1000);
    auto processor = makeProcessor (2);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> empty (2, 0);
    juce::AudioBuffer<double> emptyDouble (2, 0);
    processor->processBlock (empty, midi);
    processor->processBlock (emptyDouble, midi);

    // After the empty blocks the output must equal that of an engine starting from zero, which
    // shows that they left the envelopes alone.
    const auto out = processInBlocks<double> (*processor, in, 1000);
    const auto expected = expectedOutput (in, 48000.0);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (out.getSample (0, i), expected[0][(size_t) i]);
}

TEST (Processor, BlockLargerThanAnnouncedIsProcessedWhole)
{
    const auto in = testSignal (2, 5000);
    // The processor is told to expect 64 samples and then gets 5000 at once. The comparison runs
    // to the last sample, so a tail that was cut off or left dry would show. The rate of 44.1 kHz
    // also checks that the engine is given the prepared rate.
    auto processor = makeProcessor (2, 44100.0, 64);
    const auto out = processInBlocks<float> (*processor, in, 5000);
    const auto expected = expectedOutput (in, 44100.0);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ (out.getSample (c, i), (float) expected[(size_t) c][(size_t) i]) << i;
}

// Hosts get the effect with its editor; the effect alone, as the renderer
// runs it, has none, and so links no pictures.
TEST (Processor, EditorOpensAndCloses)
{
    const std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    // The editor is declared after the plug-in and so is destroyed before it, as it must be,
    // because an editor refers to its processor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 643);

    QuillfernAudioProcessor effect;
    EXPECT_FALSE (effect.hasEditor());
    EXPECT_EQ (effect.createEditor(), nullptr);
}

} // namespace
