// glibc's vector maths library (libmvec) on the values of VectorMath/Exp and
// VectorMath/Log10, in the same run: what the engine's own kernels are held
// against on Linux, four lanes with AVX2 and two with SSE2.
#include "engine/TransientEngine.h"

#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <cmath>
#include <random>
#include <vector>

// Declared by hand with C linkage, since C++ name mangling would keep the linker from finding them
// in the library.
extern "C"
{
    __m128d _ZGVbN2v_exp (__m128d);
    __m128d _ZGVbN2v_log10 (__m128d);
    // The target attribute allows 256-bit vectors in these signatures without building the whole
    // file for AVX2.
    __attribute__ ((target ("avx2"))) __m256d _ZGVdN4v_exp (__m256d);
    __attribute__ ((target ("avx2"))) __m256d _ZGVdN4v_log10 (__m256d);
}

namespace quillfern::bench
{
namespace
{

    // Must stay a multiple of four, as the loops below have no remainder step: with 130, the last
    // AVX2 step would start at 128 and run past the end to 131.
    constexpr int count = 128; // two channels of a 64-frame run

    std::vector<double> values (double low, double high)
    {
        // Same generator, seed and order of draws as runKernel in the engine's benchmarks, so both
        // sides work on equal inputs.
        std::mt19937 random (5);
        std::uniform_real_distribution<double> value (low, high);
        std::vector<double> v (count);
        for (auto& x : v)
            x = value (random);
        return v;
    }

    template <typename Kernel>
    void runKernel (benchmark::State& state, const std::vector<double>& in, Kernel kernel)
    {
        // Allocated once, outside the timed loop.
        std::vector<double> out (count);
        for (auto _ : state)
        {
            kernel (in.data(), out.data());
            benchmark::DoNotOptimize (out.data());
            benchmark::ClobberMemory();
        }
        state.counters["frames"] = count; // values, in the ns/frame table
    }

    // Call only after hasAvx2() has returned true; elsewhere it would stop on an illegal
    // instruction.
    __attribute__ ((target ("avx2"))) void expAvx2 (const double* in, double* out)
    {
        const auto scale = _mm256_set1_pd (std::log (10.0) / 20.0);
        // Unaligned loads and stores, because a vector of doubles does not promise 32-byte
        // alignment. The scaling from decibels is part of the timed work, as it is in scaledExp's
        // case.
        for (int i = 0; i < count; i += 4)
            _mm256_storeu_pd (out + i, _ZGVdN4v_exp (_mm256_mul_pd (_mm256_loadu_pd (in + i), scale)));
    }

    __attribute__ ((target ("avx2"))) void log10Avx2 (const double* in, double* out)
    {
        for (int i = 0; i < count; i += 4)
            _mm256_storeu_pd (out + i, _ZGVdN4v_log10 (_mm256_loadu_pd (in + i)));
    }

    // SSE2 belongs to every x86-64 processor, so this needs neither a target attribute nor a
    // check.
    void expSse2 (const double* in, double* out)
    {
        const auto scale = _mm_set1_pd (std::log (10.0) / 20.0);
        for (int i = 0; i < count; i += 2)
            _mm_storeu_pd (out + i, _ZGVbN2v_exp (_mm_mul_pd (_mm_loadu_pd (in + i), scale)));
    }

    void log10Sse2 (const double* in, double* out)
    {
        // Two lanes a step, so 64 calls for the 128 values against 32 with AVX2.
        for (int i = 0; i < count; i += 2)
            _mm_storeu_pd (out + i, _ZGVbN2v_log10 (_mm_loadu_pd (in + i)));
    }

    bool hasAvx2()
    {
        return __builtin_cpu_supports ("avx2") != 0;
    }

    void Libmvec_Exp (benchmark::State& state, bool avx2)
    {
        // Tested before any AVX2 kernel is reached, so the case is reported as skipped instead of
        // crashing the run.
        if (avx2 && ! hasAvx2())
            return state.SkipWithError ("this processor lacks AVX2");
        // Both kernels have the same pointer type, so either goes through the same runKernel
        // instantiation, with the same indirect call. The temporary input lives until that call
        // returns.
        runKernel (state, values (-20.0, 0.0), avx2 ? expAvx2 : expSse2);
    }

    void Libmvec_Log10 (benchmark::State& state, bool avx2)
    {
        if (avx2 && ! hasAvx2())
            return state.SkipWithError ("this processor lacks AVX2");
        runKernel (state, values (1e-3, 1.0), avx2 ? log10Avx2 : log10Sse2);
    }

    // The last argument is the avx2 flag. Names share their prefix with the engine's kernel cases,
    // so one filter on VectorMath/Exp selects both.
    BENCHMARK_CAPTURE (Libmvec_Exp, sse2, false)->Name ("VectorMath/Exp/libmvec-sse2");
    BENCHMARK_CAPTURE (Libmvec_Exp, avx2, true)->Name ("VectorMath/Exp/libmvec-avx2");
    BENCHMARK_CAPTURE (Libmvec_Log10, sse2, false)->Name ("VectorMath/Log10/libmvec-sse2");
    BENCHMARK_CAPTURE (Libmvec_Log10, avx2, true)->Name ("VectorMath/Log10/libmvec-avx2");

} // namespace
} // namespace quillfern::bench
