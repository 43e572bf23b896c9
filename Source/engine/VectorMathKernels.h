#pragma once

// The engine's exponential and base-10 logarithm over the compiler's vector
// types, written once and compiled once per instruction set (the
// VectorMath<Set>.cpp files, each with its own compiler flags). Only basic
// arithmetic, bit operations and one division: no table, no library call.
//
// Everything here has internal linkage, so that each instruction set's copy
// stays its own and the linker can never hand one set's code to another.
//
// Error bounds, in units in the last place (ulp) of the correctly rounded
// result, for every finite input whose result is a normal number:
// - exp: below 1.5 ulp. The reduction to |r| <= ln 2 / 2 is exact up to
//   2^-53 |r|; the polynomial is exp's Taylor series to r^13, whose remainder
//   is below r^14 / 14! e^|r| < 6e-18 relative; evaluating it as
//   1 + (r + r^2 q(r)) rounds twice near the end, at most 0.5 ulp and
//   0.25 ulp, and the power of two is applied exactly.
// - log10: below 2 ulp. x = 2^e m with m in [sqrt 1/2, sqrt 2) exactly;
//   log m = 2 atanh s, s = (m - 1) / (m + 1), |s| <= 0.1716, from the atanh
//   series to s^21, whose remainder is below 1e-18 relative; e log10 2 is
//   added in two parts, the first exact.
// tests/VectorMathTest.cpp measures both against long double on every path.
//
// Special values are those of the C library: exp gives +inf above 709.78,
// 0 below -745.13 (subnormal results in between), NaN for NaN; log10 gives
// -inf for 0, NaN below 0 and for NaN, +inf for +inf.

#include "engine/VectorMathSets.h"

#include <cstdint>

namespace quillfern::vectormath
{
namespace
{
    // D is a vector of doubles, U a vector of as many 64-bit unsigned words.
    template <typename D, typename U>
    inline __attribute__ ((always_inline)) D fromBits (U bits) noexcept
    {
        return (D) bits;
    }

    template <typename D, typename U>
    inline __attribute__ ((always_inline)) U toBits (D value) noexcept
    {
        return (U) value;
    }

    // Unaligned loads and stores: nothing here relies on the stack or the
    // caller's arrays being aligned beyond a double.
    template <typename D>
    inline __attribute__ ((always_inline)) D load (const double* p) noexcept
    {
        D v;
        __builtin_memcpy (&v, p, sizeof (D));
        return v;
    }

    template <typename D>
    inline __attribute__ ((always_inline)) void store (double* p, D v) noexcept
    {
        __builtin_memcpy (p, &v, sizeof (D));
    }

    // exp (r) for a reduced argument, |r| <= ln 2 / 2.
    template <typename D>
    inline __attribute__ ((always_inline)) D expOfReduced (D r) noexcept
    {
        // exp (r) - 1 - r = r^2 q (r), q (r) = 1/2! + r/3! + ... + r^11/13!, in
        // Estrin's order: pairs, then pairs of pairs, for a short dependency chain.
        const auto r2 = r * r;
        const auto r4 = r2 * r2;
        const auto q01 = r * (1.0 / 6.0) + 1.0 / 2.0;
        const auto q23 = r * (1.0 / 120.0) + 1.0 / 24.0;
        const auto q45 = r * (1.0 / 5040.0) + 1.0 / 720.0;
        const auto q67 = r * (1.0 / 362880.0) + 1.0 / 40320.0;
        const auto q89 = r * (1.0 / 39916800.0) + 1.0 / 3628800.0;
        const auto q1011 = r * (1.0 / 6227020800.0) + 1.0 / 479001600.0;
        const auto q03 = q23 * r2 + q01;
        const auto q47 = q67 * r2 + q45;
        const auto q811 = q1011 * r2 + q89;
        const auto q = (q811 * r4 + q47) * r4 + q03;
        return 1.0 + (r2 * q + r);
    }

    template <typename D, typename U>
    inline __attribute__ ((always_inline)) D expOf (D x) noexcept
    {
        constexpr double invLn2 = 0x1.71547652b82fep+0;
        // ln 2 in two parts; the first has 42 bits, so n ln2Hi is exact.
        constexpr double ln2Hi = 0x1.62e42fefa3800p-1;
        constexpr double ln2Lo = 0x1.ef35793c76730p-45;
        // Adding 1.5 * 2^52 rounds to an integer and leaves it in the low bits.
        constexpr double shifter = 0x1.8p52;
        constexpr std::uint64_t shifterBits = 0x4338000000000000;

        // Beyond these the result is 0 or +inf anyway; NaN passes unchanged.
        x = x < -746.0 ? D {} - 746.0 : x;
        x = x > 710.0 ? D {} + 710.0 : x;

        auto kd = x * invLn2 + shifter;
        const auto n = toBits<D, U> (kd) - shifterBits; // two's complement
        kd -= shifter;
        auto r = x - kd * ln2Hi;
        r = r - kd * ln2Lo;

        const auto p = expOfReduced (r);

        // 2^n as two powers of two, each a normal number over the whole
        // range of n (-1076 ... 1024): a = floor (n / 2), b = n - a.
        const auto biased = n + 2048u;
        const auto half = biased >> 1;
        const auto scaleA = fromBits<D, U> ((half - 1u) << 52);
        const auto scaleB = fromBits<D, U> ((biased - half - 1u) << 52);
        return (p * scaleA) * scaleB;
    }

    // Up to this magnitude expOf's reduction leaves x as it is (n is 0, so
    // kd is exactly 0 and r exactly x) and both its powers of two are 1: the
    // reduced exponential alone gives its bits.
    constexpr double expUnreducedUpTo = 0.34; // under ln 2 / 2, with room for the rounding of x / ln 2

    template <typename D, typename U>
    inline __attribute__ ((always_inline)) D log10Of (D x) noexcept
    {
        constexpr double invLn10 = 0x1.bcb7b1526e50ep-2;
        // log10 2 in two parts; the first has 42 bits, so e log10of2Hi is exact.
        constexpr double log10of2Hi = 0x1.34413509f7800p-2;
        constexpr double log10of2Lo = 0x1.fef311f12b358p-46;
        constexpr std::uint64_t sqrtHalfBits = 0x3fe6a09e667f3bcd;
        constexpr std::uint64_t oneBits = 0x3ff0000000000000;
        constexpr std::uint64_t fractionMask = 0x000fffffffffffff;
        constexpr double inf = __builtin_inf();

        // Subnormals are scaled into the normal range first.
        const auto subnormal = x < 0x1p-1022;
        const auto normal = subnormal ? x * 0x1p52 : x;
        const auto exponentShift = subnormal ? D {} + 52.0 : D {};

        // x = 2^e m with m in [sqrt 1/2, sqrt 2): moving sqrt 1/2 onto 1 makes
        // the carry out of the fraction pick e.
        const auto t = toBits<D, U> (normal) + (oneBits - sqrtHalfBits);
        const auto biasedExponent = fromBits<D, U> ((t >> 52) | 0x4330000000000000u);
        const auto e = (biasedExponent - (0x1p52 + 1023.0)) - exponentShift;
        const auto m = fromBits<D, U> ((t & fractionMask) + sqrtHalfBits);

        // log m = log (1 + f) = f - f^2 / 2 + s (f^2 / 2 + R (s^2)).
        const auto f = m - 1.0;
        const auto s = f / (f + 2.0);
        const auto z = s * s;
        const auto z2 = z * z;
        const auto z4 = z2 * z2;
        const auto s01 = z * (2.0 / 5.0) + 2.0 / 3.0;
        const auto s23 = z * (2.0 / 9.0) + 2.0 / 7.0;
        const auto s45 = z * (2.0 / 13.0) + 2.0 / 11.0;
        const auto s67 = z * (2.0 / 17.0) + 2.0 / 15.0;
        const auto s89 = z * (2.0 / 21.0) + 2.0 / 19.0;
        const auto series = ((s89 * z4 + (s67 * z2 + s45)) * z4 + (s23 * z2 + s01));
        const auto halfSquare = 0.5 * f * f;
        const auto logM = f - (halfSquare - s * (halfSquare + series * z));

        auto result = e * log10of2Hi + (e * log10of2Lo + logM * invLn10);
        result = x < inf ? result : x;                                                   // +inf, NaN
        result = x > 0.0 ? result : (x == 0.0 ? D {} - inf : D {} + __builtin_nan ("")); // 0, negative
        return result;
    }

    // out[i] = kernel (in[i] * scale) over any count. The last values go
    // through the same vector code as all others, so that a value's result
    // never depends on where a run happens to end.
    template <typename D, typename Kernel>
    inline __attribute__ ((always_inline)) void forEach (const double* in, double* out, int count, double scale,
                                                         Kernel kernel) noexcept
    {
        constexpr auto lanes = static_cast<int> (sizeof (D) / sizeof (double));
        int i = 0;
        for (; i + lanes <= count; i += lanes)
            store (out + i, kernel (load<D> (in + i) * scale));

        if (i < count)
        {
            double tail[sizeof (D) / sizeof (double)] = {};
            for (int j = 0; i + j < count; ++j)
                tail[j] = in[i + j];
            store (tail, kernel (load<D> (tail) * scale));
            for (int j = 0; i + j < count; ++j)
                out[i + j] = tail[j];
        }
    }

} // namespace
} // namespace quillfern::vectormath
