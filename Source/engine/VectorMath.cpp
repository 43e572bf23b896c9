#include "engine/VectorMath.h"

#include <immintrin.h>

extern "C"
{
    __m128d _ZGVbN2v_exp (__m128d);
    __attribute__ ((target ("avx2"))) __m256d _ZGVdN4v_exp (__m256d);
}

namespace quillfern::vectormath
{

namespace
{
    bool detectAvx2() noexcept
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }

    const bool hasAvx2 = detectAvx2();

    __attribute__ ((target ("avx2"))) void scaledExpAvx2 (const double* in, double* out, int count,
                                                          double scale) noexcept
    {
        const auto factor = _mm256_set1_pd (scale);
        int i = 0;
        for (; i + 4 <= count; i += 4)
            _mm256_storeu_pd (out + i, _ZGVdN4v_exp (_mm256_mul_pd (_mm256_loadu_pd (in + i), factor)));

        // The last pair goes through the same four-lane routine, so that a
        // value's result never depends on where a block happens to end.
        if (i < count)
        {
            alignas (32) double tail[4];
            _mm256_store_pd (tail, _ZGVdN4v_exp (_mm256_mul_pd (_mm256_set_pd (0.0, 0.0, in[i + 1], in[i]), factor)));
            out[i] = tail[0];
            out[i + 1] = tail[1];
        }
    }

    void scaledExpSse2 (const double* in, double* out, int count, double scale) noexcept
    {
        const auto factor = _mm_set1_pd (scale);
        for (int i = 0; i < count; i += 2)
            _mm_storeu_pd (out + i, _ZGVbN2v_exp (_mm_mul_pd (_mm_loadu_pd (in + i), factor)));
    }
} // namespace

void scaledExp (const double* in, double* out, int count, double scale) noexcept
{
    if (hasAvx2)
        scaledExpAvx2 (in, out, count, scale);
    else
        scaledExpSse2 (in, out, count, scale);
}

} // namespace quillfern::vectormath
