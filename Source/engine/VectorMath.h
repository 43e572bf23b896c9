#pragma once

// Many doubles at a time through glibc's vector maths library (libmvec, part
// of the C library): four lanes where the processor has AVX2, two otherwise.
// Its results are within a few units in the last place of the scalar
// functions, far below what can be heard or measured at the output.
//
// Where the C library has no libmvec (the Windows build), the same calls go
// one value at a time through the C library's own exp and log10
// (QUILLFERN_LIBMVEC is 0).

#ifndef QUILLFERN_LIBMVEC
#define QUILLFERN_LIBMVEC 1
#endif

#if QUILLFERN_LIBMVEC
#include <emmintrin.h>
#else
#include <cmath>
#endif

namespace quillfern::vectormath
{

struct Pair
{
    double left, right;
};

#if QUILLFERN_LIBMVEC
extern "C" __m128d _ZGVbN2v_log10 (__m128d);

// log10 of two values in one call: the two channels of a stage's detector.
inline Pair log10 (double left, double right) noexcept
{
    alignas (16) double out[2];
    _mm_store_pd (out, _ZGVbN2v_log10 (_mm_set_pd (right, left)));
    return { out[0], out[1] };
}
#else
inline Pair log10 (double left, double right) noexcept
{
    return { std::log10 (left), std::log10 (right) };
}
#endif

// out[i] = exp (in[i] * scale) for an even count of values. A value's result
// depends only on the value, not on its place in the run.
void scaledExp (const double* in, double* out, int count, double scale) noexcept;

} // namespace quillfern::vectormath
