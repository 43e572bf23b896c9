/*
 * Times the transient engine on its own over a drum loop, and the exponential and logarithm
 * kernels on their own over 128 random values. Engine cases go through runEngine and kernel cases
 * through runKernel; both build their inputs before the timed loop and report in the "frames"
 * counter how much one iteration covers, which the reporter divides the time by. The active
 * instruction set lives in vectormath, outside any one case, so a case that wants a particular set
 * holds an InstructionSetForCase for its whole run and checks for an error before measuring.
 */
#include "BenchmarkSignals.h"

#include "engine/TransientEngine.h"
#include "engine/VectorMath.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <random>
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
        // Static because the library may call a case several times while it settles on an
        // iteration count; the loop is then generated once for each type of Parameters.
        static const auto signal = drumLoop (2, static_cast<int> (sampleRate));
        const auto frames = static_cast<int> (signal[0].size());
        // The engine is given doubles, so the float signal is widened here, outside the timing.
        std::vector<double> left (signal[0].begin(), signal[0].end()), right (signal[1].begin(), signal[1].end());
        std::vector<double> depths ((size_t) frames), snaps ((size_t) frames);
        // Parameters are worked out ahead of the timed loop, so the sines of the automated case
        // cost the measurement nothing.
        for (int i = 0; i < frames; ++i)
            std::tie (depths[(size_t) i], snaps[(size_t) i]) = parameters (i);

        TransientEngine engine;
        // Zeroed once only: the state carries over from run to run and from one iteration to the
        // next, so later passes start from where the loop ended.
        double engineState[engineStateSize] = {};
        std::vector<double> outL ((size_t) frames), outR ((size_t) frames);
        const juce::ScopedNoDenormals noDenormals;

        for (auto _ : state)
        {
            // Only whole runs are processed: 1000 frames would give three runs of 256 and leave
            // the last 232 out.
            for (int start = 0; start + comparisonBlockSize <= frames; start += comparisonBlockSize)
                engine.processBlock (engineState, left.data() + start, right.data() + start, outL.data() + start,
                                     outR.data() + start, comparisonBlockSize, sampleRate, depths.data() + start,
                                     snaps.data() + start, false);
            // Together these make the compiler treat the output as read, so it cannot drop the
            // work that fills it.
            benchmark::DoNotOptimize (outL.data());
            benchmark::ClobberMemory();
        }
        // Dividing before multiplying gives the frames really processed, 768 for a signal of 1000,
        // and for one iteration, not the total.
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
                       // Both values stay within 0.1 and 0.9, and their different rates keep them
                       // from moving in step: at frame 0 Depth is 0.5 and Snap 0.9.
                       const auto t = static_cast<double> (i);
                       return std::pair { 0.5 + 0.4 * std::sin (t * 0.001), 0.5 + 0.4 * std::cos (t * 0.0007) };
                   });
    }

    // Uses one instruction set while it lives, skipping the case where this
    // processor lacks it.
    class InstructionSetForCase
    {
    public:
        // The set in use is read in the initialiser, before the body changes it; the other order
        // would save the new set as the old one.
        InstructionSetForCase (benchmark::State& state, vectormath::InstructionSet set)
            : previous (vectormath::activeInstructionSet())
        {
            // A constructor cannot end the case, so it only marks the state; callers must test
            // error_occurred() themselves.
            if (! vectormath::useInstructionSet (set))
                state.SkipWithError ("this processor lacks the instruction set");
        }
        // Without this, later cases that name no set would run on the one left behind.
        ~InstructionSetForCase() { vectormath::useInstructionSet (previous); }

    private:
        vectormath::InstructionSet previous;
    };

    // The same on each instruction set the vector maths can pick.
    void Engine_StereoDrumsOn (benchmark::State& state, vectormath::InstructionSet set)
    {
        // It needs a name: an unnamed temporary would be destroyed at the end of this statement,
        // restoring the old set before the run.
        const InstructionSetForCase use (state, set);
        if (! state.error_occurred())
            Engine_StereoDrums (state);
    }

    // The kernels alone over a chunk's worth of the engine's own values:
    // gains in dB for the exponential, magnitudes for the logarithm.
    template <typename Kernel>
    void runKernel (benchmark::State& state, vectormath::InstructionSet set, double low, double high, Kernel kernel)
    {
        const InstructionSetForCase use (state, set);
        if (state.error_occurred())
            return;

        constexpr int count = 128; // two channels of a 64-frame run
        // A fixed seed gives every instruction set the same values, and the libmvec cases draw
        // theirs with the same seed, count and ranges.
        std::mt19937 random (5);
        std::uniform_real_distribution<double> values (low, high);
        std::vector<double> in (count), out (count);
        for (auto& v : in)
            v = values (random);

        for (auto _ : state)
        {
            kernel (in.data(), out.data(), count);
            benchmark::DoNotOptimize (out.data());
            benchmark::ClobberMemory();
        }
        state.counters["frames"] = count; // values, in the ns/frame table
    }

    void VectorMath_Exp (benchmark::State& state, vectormath::InstructionSet set)
    {
        // The factor, about 0.1151, turns decibels into a natural exponent: -20 dB becomes -2.303,
        // whose exponential is 0.1.
        runKernel (state, set, -20.0, 0.0,
                   [] (const double* in, double* out, int count)
                   { vectormath::scaledExp (in, out, count, std::log (10.0) / 20.0); });
    }

    void VectorMath_Log10 (benchmark::State& state, vectormath::InstructionSet set)
    {
        // The lower bound keeps the logarithm away from zero; results run from -3 to 0.
        runKernel (state, set, 1e-3, 1.0,
                   [] (const double* in, double* out, int count) { vectormath::log10 (in, out, count); });
    }

    BENCHMARK (Engine_StereoDrums)->Name ("Engine/StereoDrums")->Unit (benchmark::kMillisecond);
    // The second argument is just a label, which Name() replaces; the third is what selects the
    // set.
    BENCHMARK_CAPTURE (Engine_StereoDrumsOn, sse2, vectormath::InstructionSet::sse2)
        ->Name ("Engine/StereoDrums/sse2")
        ->Unit (benchmark::kMillisecond);
    BENCHMARK_CAPTURE (Engine_StereoDrumsOn, avx2, vectormath::InstructionSet::avx2)
        ->Name ("Engine/StereoDrums/avx2")
        ->Unit (benchmark::kMillisecond);
    BENCHMARK_CAPTURE (Engine_StereoDrumsOn, avx512, vectormath::InstructionSet::avx512)
        ->Name ("Engine/StereoDrums/avx512")
        ->Unit (benchmark::kMillisecond);
    BENCHMARK_CAPTURE (VectorMath_Exp, sse2, vectormath::InstructionSet::sse2)->Name ("VectorMath/Exp/sse2");
    BENCHMARK_CAPTURE (VectorMath_Exp, avx2, vectormath::InstructionSet::avx2)->Name ("VectorMath/Exp/avx2");
    BENCHMARK_CAPTURE (VectorMath_Exp, avx512, vectormath::InstructionSet::avx512)->Name ("VectorMath/Exp/avx512");
    BENCHMARK_CAPTURE (VectorMath_Log10, sse2, vectormath::InstructionSet::sse2)->Name ("VectorMath/Log10/sse2");
    BENCHMARK_CAPTURE (VectorMath_Log10, avx2, vectormath::InstructionSet::avx2)->Name ("VectorMath/Log10/avx2");
    BENCHMARK_CAPTURE (VectorMath_Log10, avx512, vectormath::InstructionSet::avx512)->Name ("VectorMath/Log10/avx512");
    BENCHMARK (Engine_StereoDrumsAutomatedEverySample)
        ->Name ("Engine/StereoDrumsAutomatedEverySample")
        ->Unit (benchmark::kMillisecond);

} // namespace
} // namespace quillfern::bench
