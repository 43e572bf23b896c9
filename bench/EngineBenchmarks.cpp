#include "BenchmarkSignals.h"

#include "engine/TransientEngine.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

namespace quillfern::bench
{
namespace
{

void runEngine (benchmark::State& state, const std::vector<std::vector<float>>& signal)
{
    const auto& left = signal[0];
    const auto& right = signal[1];
    double engineState[engineStateSize] = {};
    const auto frames = static_cast<int> (left.size());
    const juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        for (int i = 0; i < frames; ++i)
        {
            double l = left[(size_t) i], r = right[(size_t) i];
            processTransientSample (engineState, l, r, &l, &r, sampleRate, 0.3, 0.6, false);
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
    }
    state.counters["frames"] = frames;
}

void Engine_StereoDrums (benchmark::State& state)
{
    static const auto signal = drumLoop (2, static_cast<int> (sampleRate));
    runEngine (state, signal);
}

BENCHMARK (Engine_StereoDrums)->Name ("Engine/StereoDrums")->Unit (benchmark::kMillisecond);

} // namespace
} // namespace quillfern::bench
