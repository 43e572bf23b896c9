#pragma once

// Many doubles at a time through glibc's vector maths library (libmvec, part
// of the C library): four lanes where the processor has AVX2, two otherwise.
// Its results are within a few units in the last place of the scalar
// functions, far below what can be heard or measured at the output.

#include <emmintrin.h>

namespace quillfern::vectormath
{

struct Pair
{
    double left, right;
};

extern "C" __m128d _ZGVbN2v_log10 (__m128d);

// log10 of two values in one call: the two channels of a stage's detector.
inline Pair log10 (double left, double right) noexcept
{
    alignas (16) double out[2];
    _mm_store_pd (out, _ZGVbN2v_log10 (_mm_set_pd (right, left)));
    return { out[0], out[1] };
}

// out[i] = exp (in[i] * scale) for an even count of values. A value's result
// depends only on the value, not on its place in the run.
void scaledExp (const double* in, double* out, int count, double scale) noexcept;

} // namespace quillfern::vectormath
