#include "RenderTestSupport.h"

#include "render/process/JobPool.h"
#include "render/measure/MeterThread.h"
#include "render/read/AudioInput.h"
#include "render/write/SoundFileSink.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <numeric>
#include <thread>
#include <vector>

using namespace quillfern::render;
using namespace quillfern::render::testing;

namespace
{

bool sameFigures (const SignalFigures& a, const SignalFigures& b)
{
    const auto same = [] (double x, double y) { return x == y || (std::isnan (x) && std::isnan (y)); };
    return same (a.samplePeakDbfs, b.samplePeakDbfs) && same (a.truePeakDbtp, b.truePeakDbtp)
           && same (a.integratedLufs, b.integratedLufs) && same (a.rmsDbfs, b.rmsDbfs)
           && same (a.crestFactorDb, b.crestFactorDb);
}

} // namespace

TEST (MeterThread, MeasuresExactlyAsTheMeterOnTheCallersThread)
{
    struct Case
    {
        int numChannels, numSamples, blockSize;
        bool uneven; // every other block a third as long, as some decoders deliver them
    };

    // Far more blocks than the ring holds, a last block cut short, blocks
    // that straddle the meter's slots, and a file shorter than one block.
    const Case cases[] = {
        { 2, 48000 * 3 + 100, 512, false }, { 1, 48000, 64, false }, { 2, 48000 * 3, 512, true }, { 2, 300, 512, false }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.numChannels) + " channels, " + juce::String (c.numSamples) + " samples");
        auto audio = makeBursts (c.numChannels, c.numSamples, 48000.0);
        audio.setSample (0, c.numSamples / 2, 0.99f); // a peak somewhere in the middle

        SignalMeter direct (c.numChannels, 48000.0);
        MeterThread beside (c.numChannels, 48000.0, c.blockSize);

        for (int start = 0, index = 0; start < c.numSamples; ++index)
        {
            const auto wanted = c.uneven && index % 2 == 1 ? c.blockSize / 3 : c.blockSize;
            const auto length = std::min (wanted, c.numSamples - start);
            const juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), c.numChannels, start, length);
            direct.add (block);
            beside.add (block);
            // The caller reuses its buffer at once: the meter must have its own copy.
            audio.clear (start, length);
            start += length;
        }

        const auto expected = direct.figures();
        const auto measured = beside.finish();
        EXPECT_TRUE (sameFigures (measured, expected))
            << measured.samplePeakDbfs << " " << expected.samplePeakDbfs << ", " << measured.integratedLufs << " "
            << expected.integratedLufs;
    }
}

TEST (JobPool, RunsEachJobOnceAndDeliversInOrder)
{
    struct Case
    {
        int count, numThreads;
    };

    const Case cases[] = { { 1, 1 }, { 7, 1 }, { 7, 3 }, { 3, 8 }, { 0, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.count) + " jobs on " + juce::String (c.numThreads) + " threads");
        std::vector<std::atomic<int>> runs (static_cast<size_t> (c.count));
        std::vector<int> delivered;

        runInOrder (
            c.count, c.numThreads,
            [&] (int index)
            {
                // Earlier jobs take longer, so that later ones finish first.
                std::this_thread::sleep_for (std::chrono::milliseconds (5 * (c.count - index)));
                ++runs[static_cast<size_t> (index)];
            },
            [&] (int index)
            {
                // Everything delivered has finished.
                EXPECT_EQ (runs[static_cast<size_t> (index)], 1);
                delivered.push_back (index);
            },
            [] {}, [] { return true; });

        std::vector<int> expected (static_cast<size_t> (c.count));
        std::iota (expected.begin(), expected.end(), 0);
        EXPECT_EQ (delivered, expected);

        for (const auto& count : runs)
            EXPECT_EQ (count, 1);
    }
}

TEST (JobPool, StartsNothingNewOnceToldToStop)
{
    std::atomic<int> started { 0 };
    std::atomic<bool> stop { false };
    std::vector<int> delivered;

    runInOrder (
        20, 2,
        [&] (int)
        {
            if (++started == 3)
                stop = true;
        },
        [&] (int index) { delivered.push_back (index); }, [] {}, [&] { return ! stop; });

    // Two threads may each have taken one more job before seeing the stop.
    EXPECT_GE (started, 3);
    EXPECT_LE (started, 4);
    EXPECT_EQ (static_cast<int> (delivered.size()), started.load());

    for (size_t i = 0; i < delivered.size(); ++i)
        EXPECT_EQ (delivered[i], static_cast<int> (i));
}

TEST (AudioFiles, AFileThatCannotBeOpenedIsToldWhyWhileOtherJobsOpenTheirs)
{
    // A job that cannot open its input must give the same reason however
    // many jobs open files beside it, for reading and for writing.
    OutputEncoding wav24, flacFloat;
    wav24.bits = WordLength::pcm24;
    flacFloat.container = Container::flac; // refused by libsndfile, which then sets a reason of its own

    std::atomic<bool> done { false };
    std::vector<std::thread> others;

    others.emplace_back (
        [&]
        {
            while (! done)
            {
                SoundFileSink sink (std::make_unique<juce::MemoryOutputStream>());
                if (sink.open (48000.0, 2, wav24).isEmpty())
                    sink.close();
            }
        });
    others.emplace_back (
        [&]
        {
            while (! done)
                SoundFileSink (std::make_unique<juce::MemoryOutputStream>()).open (48000.0, 2, flacFloat);
        });

    juce::StringArray reasons;

    for (int attempt = 0; attempt < 100000; ++attempt)
    {
        juce::String error;
        const auto input = AudioInput::open (std::make_unique<juce::MemoryInputStream> ("not audio", 9, false), error);
        EXPECT_EQ (input, nullptr);
        reasons.addIfNotAlreadyThere (error);
    }

    done = true;
    for (auto& thread : others)
        thread.join();

    EXPECT_EQ (reasons.joinIntoString (" | "), "not a WAV, AIFF, FLAC, Ogg or MP3 file");
}
