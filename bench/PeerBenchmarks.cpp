// The open plug-in our users would otherwise reach for, timed on the same
// buffer and block size as ProcessBlock/StereoDrums256.
#include "BenchmarkSignals.h"
#include "Lv2Host.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/QuillfernAudioProcessor.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quillfern::bench
{
namespace
{

    constexpr auto transientDesignerUri = "http://calf.sourceforge.net/plugins/TransientDesigner";

    // A gentle attack boost; attack and release times are the peer's own
    // defaults, set here so a change of defaults cannot move the figures. Null,
    // with the case skipped, when the peer cannot run here.
    std::unique_ptr<Lv2Host> makePeer (benchmark::State& state)
    {
        std::string error;
        auto peer =
            Lv2Host::create (transientDesignerUri, sampleRate, comparisonBlockSize,
                             { { "attack_boost", 0.1f }, { "attack_time", 30.0f }, { "release_time", 300.0f } }, error);
        if (peer == nullptr)
            state.SkipWithError (error.c_str());
        return peer;
    }

    void copyBlockIn (Lv2Host& peer, const std::vector<std::vector<float>>& signal, int start)
    {
        for (int c = 0; c < 2; ++c)
            std::copy_n (signal[(size_t) c].data() + start, comparisonBlockSize, peer.input (c));
    }

    // One untimed pass, which also warms the peer up. Returns the largest
    // difference between output and input, or NaN if the output was not finite:
    // zero would mean the peer passed the audio through untouched.
    double largestChange (Lv2Host& peer, const std::vector<std::vector<float>>& signal)
    {
        const auto total = static_cast<int> (signal[0].size());
        double largest = 0.0;
        for (int start = 0; start + comparisonBlockSize <= total; start += comparisonBlockSize)
        {
            copyBlockIn (peer, signal, start);
            peer.run (comparisonBlockSize);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < comparisonBlockSize; ++i)
                {
                    const auto out = peer.output (c)[i];
                    if (! std::isfinite (out))
                        return std::nan ("");
                    largest = std::max (
                        largest, std::abs (static_cast<double> (out) - signal[(size_t) c][(size_t) (start + i)]));
                }
        }
        return largest;
    }

    void Peer_TransientDesigner (benchmark::State& state)
    {
        static const auto signal = drumLoop (2, static_cast<int> (sampleRate));

        auto peer = makePeer (state);
        if (peer == nullptr)
            return;

        // Hosts usually run plug-ins with denormals flushed, and our processor
        // sets that itself: both are timed in the same floating-point mode.
        const juce::ScopedNoDenormals noDenormals;

        const auto change = largestChange (*peer, signal);
        if (! (change > 0.0))
        {
            state.SkipWithError (std::isnan (change) ? "peer output is not finite" : "peer output equals its input");
            return;
        }

        const auto total = static_cast<int> (signal[0].size());
        for (auto _ : state)
        {
            for (int start = 0; start + comparisonBlockSize <= total; start += comparisonBlockSize)
            {
                copyBlockIn (*peer, signal, start);
                peer->run (comparisonBlockSize);
                benchmark::ClobberMemory();
            }
        }
        state.counters["frames"] = (total / comparisonBlockSize) * comparisonBlockSize;
        state.counters["peak_change"] = change;
    }

    // Both plug-ins on the same blocks, block by block in turn, each timed on its
    // own: whatever else the machine is doing weighs on both alike, so their
    // ratio holds steady where separate runs drift apart.
    void Compare_InTurn (benchmark::State& state)
    {
        static const auto signal = drumLoop (2, static_cast<int> (sampleRate));

        auto peer = makePeer (state);
        if (peer == nullptr)
            return;

        QuillfernAudioProcessor ours;
        ours.setRateAndBufferSizeDetails (sampleRate, comparisonBlockSize);
        ours.prepareToPlay (sampleRate, comparisonBlockSize);
        juce::AudioBuffer<float> block (2, comparisonBlockSize);
        juce::MidiBuffer midi;
        const juce::ScopedNoDenormals noDenormals;

        using Clock = std::chrono::steady_clock;
        Clock::duration oursTime {}, peerTime {};
        const auto total = static_cast<int> (signal[0].size());
        long frames = 0;

        for (auto _ : state)
        {
            auto iterationTime = Clock::duration {};
            for (int start = 0; start + comparisonBlockSize <= total; start += comparisonBlockSize)
            {
                copyBlockIn (*peer, signal, start);
                for (int c = 0; c < 2; ++c)
                    block.copyFrom (c, 0, signal[(size_t) c].data() + start, comparisonBlockSize);

                const auto t0 = Clock::now();
                ours.processBlock (block, midi);
                const auto t1 = Clock::now();
                peer->run (comparisonBlockSize);
                const auto t2 = Clock::now();
                benchmark::ClobberMemory();

                oursTime += t1 - t0;
                peerTime += t2 - t1;
                iterationTime += t2 - t0;
                frames += comparisonBlockSize;
            }
            state.SetIterationTime (std::chrono::duration<double> (iterationTime).count());
        }

        const auto nsPerFrame = [&] (Clock::duration d)
        { return std::chrono::duration<double, std::nano> (d).count() / (double) frames; };
        state.counters["ours_ns"] = nsPerFrame (oursTime);
        state.counters["peer_ns"] = nsPerFrame (peerTime);
        state.counters["ours_per_peer"] = nsPerFrame (oursTime) / nsPerFrame (peerTime);
    }

    BENCHMARK (Peer_TransientDesigner)->Name ("Peer/TransientDesigner")->Unit (benchmark::kMillisecond);
    BENCHMARK (Compare_InTurn)->Name ("Compare/OursAndPeerInTurn")->Unit (benchmark::kMillisecond)->UseManualTime();

} // namespace
} // namespace quillfern::bench
