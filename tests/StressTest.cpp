// Many processors at once against a slow or silent update server, and hours
// of audio-rate extremes: everything ends in bounded time, with finite,
// bounded output.
#include "editor/QuillfernPlugin.h"
#include "support/LoopbackHttpServer.h"
#include "support/ProcessorFixture.h"
#include "support/UpdateServerSeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace
{
using namespace quillfern::test;
using Clock = std::chrono::steady_clock;

// Puts processors under load in two ways: many short-lived ones on several threads while their
// update requests stall, and single ones fed extreme signals for a long stretch. In the first
// test, workers create, run and destroy processors while the test's own thread keeps the message
// loop turning with editors, until a shared atomic count says all are done. The second drives
// processBlock directly and tracks whether output stays finite and how high it peaks once settled.
TEST (Stress, SixtyFourProcessorsComeAndGoWhileTheirChecksHangOrCrawl)
{
    // Every eighth request is never answered; the rest are answered late.
    std::atomic<int> requests { 0 };
    LoopbackHttpServer server (
        [&] (const std::string&)
        {
            LoopbackHttpServer::Response r;
            r.status = 200;
            r.delayMs = 100;
            // Counting starts at 0, so the very first request is one of the silent ones, then the
            // ninth, and so on.
            r.silent = requests++ % 8 == 0;
            return r;
        });
    // Must come before any processor is created, so that their checks go to this server.
    pointUpdateChecksAt (server.port());

    constexpr int threads = 4, perThread = 16;
    std::atomic<int> finished { 0 };
    std::vector<std::thread> workers;
    const auto start = Clock::now();

    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back (
            [t, &finished]
            {
                for (int n = 0; n < perThread; ++n)
                {
                    auto processor = makeProcessor (1 + (n % 2), 48000.0, 256);
                    if ((n + t) % 3 == 0) // some of them process audio meanwhile
                    {
                        // The signal needs the same channel count as the processor, so both use 1
                        // + (n % 2).
                        const auto out =
                            processInBlocks<float> (*processor, testSignal (1 + (n % 2), 4800, (unsigned) n), 256);
                        ASSERT_TRUE (std::isfinite (out.getMagnitude (0, out.getNumSamples())));
                    }
                    // Destroying the processor before counting it makes the count cover finished
                    // teardowns, not just finished processing.
                    processor.reset();
                    ++finished;
                }
            });
    }

    // Meanwhile the message thread opens and closes editors.
    int editorsOpened = 0;
    // Joining the workers straight away would leave the message loop idle. Polling the count lets
    // it run in 20 ms turns alongside them.
    while (finished < threads * perThread)
    {
        QuillfernPlugin processor;
        // Declared after the processor, so the editor is destroyed first at the end of each turn.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        ASSERT_NE (editor, nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        ++editorsOpened;
    }

    for (auto& worker : workers)
        worker.join();
    // Later checks must not go to this server, which ends with the test.
    pointUpdateChecksAt (1);

    const auto seconds = std::chrono::duration<double> (Clock::now() - start).count();
    std::printf ("64 processors on %d threads and %d editors in %.1f s; %d update requests\n", threads, editorsOpened,
                 seconds, requests.load());
    EXPECT_EQ (finished, threads * perThread);
    EXPECT_LT (seconds, 120.0); // each silent check ends by its own time-out
}

// The sample depends only on the frame index, so a signal continues unbroken from block to block.
struct Extreme
{
    const char* what;
    float (*sample) (long i);
};

TEST (Stress, HoursOfExtremesStayFiniteAndLimited)
{
    constexpr double rate = 48000.0;
    constexpr long minutesEach = 12; // five signals: an hour in all
    constexpr long frames = static_cast<long> (rate) * 60 * minutesEach;
    constexpr int blockSize = 4096;

    const Extreme extremes[] = {
        { "full-scale square", [] (long i) { return (i / 100) % 2 ? 1.0f : -1.0f; } },
        { "DC at full scale", [] (long) { return 1.0f; } },
        { "alternating +1 and -1", [] (long i) { return i % 2 ? 1.0f : -1.0f; } },
        { "silence after full scale", [] (long i) { return i < 48000 ? 1.0f : 0.0f; } },
        { "subnormal values", [] (long i) { return (i % 2 ? 1.0f : -1.0f) * 1e-40f; } },
    };

    for (const auto& extreme : extremes)
    {
        // A new processor for each signal keeps one signal's envelopes from colouring the next.
        auto processor = makeProcessor (2, rate, blockSize);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        float settledPeak = 0.0f;
        auto finite = true;

        // Blocks are always full, so the last one runs past the end: 34,560,000 frames make 8437.5
        // blocks, rounded up to 8438. The first non-finite sample ends the run after its block.
        for (long start = 0; start < frames && finite; start += blockSize)
        {
            // Processing overwrites the block in place, so the input is written afresh each time
            // and copied to the second channel.
            for (int i = 0; i < blockSize; ++i)
                block.setSample (0, i, extreme.sample (start + i));
            block.copyFrom (1, 0, block, 0, 0, blockSize);
            processor->processBlock (block, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto x = block.getSample (c, i);
                    // Once false, this stays false. It is needed beside the peak, because std::max
                    // with these arguments keeps the old peak when x is NaN.
                    finite = finite && std::isfinite (x);
                    if (start + i > static_cast<long> (rate)) // settled: after the first second
                        settledPeak = std::max (settledPeak, std::abs (x));
                }
        }

        EXPECT_TRUE (finite) << extreme.what;
        // A few thousandths of a decibel over full scale at most.
        EXPECT_LE (settledPeak, 1.0005f) << extreme.what;
        // Silence has no finite level in decibels, so a peak of 0 prints as -999.
        std::printf ("%-26s settled peak %.5f (%+.4f dBFS)\n", extreme.what, settledPeak,
                     settledPeak > 0.0f ? 20.0 * std::log10 (settledPeak) : -999.0);
    }
}

} // namespace
