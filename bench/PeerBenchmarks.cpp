// The open plug-in our users would otherwise reach for, timed on the same
// buffer and block size as ProcessBlock/StereoDrums256.
#include "BenchmarkSignals.h"
#include "Lv2Host.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace quillfern::bench
{
namespace
{

constexpr auto transientDesignerUri = "http://calf.sourceforge.net/plugins/TransientDesigner";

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
                largest = std::max (largest, std::abs (static_cast<double> (out) - signal[(size_t) c][(size_t) (start + i)]));
            }
    }
    return largest;
}

void Peer_TransientDesigner (benchmark::State& state)
{
    static const auto signal = drumLoop (2, static_cast<int> (sampleRate));

    // A gentle attack boost; attack and release times are the peer's own
    // defaults, set here so a change of defaults cannot move the figures.
    std::string error;
    auto peer = Lv2Host::create (transientDesignerUri, sampleRate, comparisonBlockSize,
                                 { { "attack_boost", 0.1f }, { "attack_time", 30.0f }, { "release_time", 300.0f } },
                                 error);
    if (peer == nullptr)
    {
        state.SkipWithError (error.c_str());
        return;
    }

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

BENCHMARK (Peer_TransientDesigner)->Name ("Peer/TransientDesigner")->Unit (benchmark::kMillisecond);

} // namespace
} // namespace quillfern::bench
