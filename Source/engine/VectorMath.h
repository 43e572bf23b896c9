#pragma once

// Two doubles at a time through glibc's vector maths library (libmvec, part
// of the C library): the left and right channels of a stage share one call.
// Its results are within a few units in the last place of the scalar
// functions, far below what can be heard or measured at the output.

#include <emmintrin.h>

extern "C"
{
    __m128d _ZGVbN2v_exp (__m128d);
    __m128d _ZGVbN2v_log10 (__m128d);
}

namespace quillfern::vectormath
{

struct Pair
{
    double left, right;
};

inline Pair exp (double left, double right) noexcept
{
    alignas (16) double out[2];
    _mm_store_pd (out, _ZGVbN2v_exp (_mm_set_pd (right, left)));
    return { out[0], out[1] };
}

inline Pair log10 (double left, double right) noexcept
{
    alignas (16) double out[2];
    _mm_store_pd (out, _ZGVbN2v_log10 (_mm_set_pd (right, left)));
    return { out[0], out[1] };
}

} // namespace quillfern::vectormath
