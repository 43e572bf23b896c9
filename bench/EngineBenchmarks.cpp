#include "BenchmarkSignals.h"

#include "engine/TransientEngine.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <tuple>
#include <vector>

namespace quillfern::bench
{
namespace
{

    // The engine alone over the drum loop in 256-frame runs, with Depth and Snap
    // given per frame as the processor gives them.
    template <typename Parameters>
    void runEngine (benchmark::State& state, Parameters parameters)
    {
        static const auto signal = drumLoop (2, static_cast<int> (sampleRate));
        const auto frames = static_cast<int> (signal[0].size());
        std::vector<double> left (signal[0].begin(), signal[0].end()), right (signal[1].begin(), signal[1].end());
        std::vector<double> depths ((size_t) frames), snaps ((size_t) frames);
        for (int i = 0; i < frames; ++i)
            std::tie (depths[(size_t) i], snaps[(size_t) i]) = parameters (i);

        TransientEngine engine;
        double engineState[engineStateSize] = {};
        std::vector<double> outL ((size_t) frames), outR ((size_t) frames);
        const juce::ScopedNoDenormals noDenormals;

        for (auto _ : state)
        {
            for (int start = 0; start + comparisonBlockSize <= frames; start += comparisonBlockSize)
                engine.processBlock (engineState, left.data() + start, right.data() + start, outL.data() + start,
                                     outR.data() + start, comparisonBlockSize, sampleRate, depths.data() + start,
                                     snaps.data() + start, false);
            benchmark::DoNotOptimize (outL.data());
            benchmark::ClobberMemory();
        }
        state.counters["frames"] = (frames / comparisonBlockSize) * comparisonBlockSize;
    }

    void Engine_StereoDrums (benchmark::State& state)
    {
        runEngine (state, [] (int) { return std::pair { 0.3, 0.6 }; });
    }

    // Depth and Snap moving at every frame, as under dense automation: the
    // constants that follow them are recomputed at every frame.
    void Engine_StereoDrumsAutomatedEverySample (benchmark::State& state)
    {
        runEngine (state,
                   [] (int i)
                   {
                       const auto t = static_cast<double> (i);
                       return std::pair { 0.5 + 0.4 * std::sin (t * 0.001), 0.5 + 0.4 * std::cos (t * 0.0007) };
                   });
    }

    BENCHMARK (Engine_StereoDrums)->Name ("Engine/StereoDrums")->Unit (benchmark::kMillisecond);
    BENCHMARK (Engine_StereoDrumsAutomatedEverySample)
        ->Name ("Engine/StereoDrumsAutomatedEverySample")
        ->Unit (benchmark::kMillisecond);

} // namespace
} // namespace quillfern::bench
