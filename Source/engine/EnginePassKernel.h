#pragma once

// The engine's work on a chunk of frames in one instruction set's vectors,
// compiled once per set like the kernels it uses (VectorMathKernels.h).
//
// The envelopes' smoothing is one chain of work from frame to frame that
// cannot run ahead; everything else (exponentials, logarithms, the curves)
// is independent from frame to frame. So a pass walks the chunk in groups of
// as many frames as a vector holds, and puts each group's independent work
// right beside the smoothing, where the processor runs it in the chain's
// shadow: stage 1's smoothing of a group, then its gains and stage 2's
// targets for that group, while stage 2's smoothing trails a few groups
// behind, far enough that its targets are long found when it needs them.

#include "engine/EnginePass.h"
#include "engine/EnvelopeSmoothing.h"
#include "engine/InputCleaning.h"
#include "engine/VectorMathKernels.h"

#include <algorithm>
#include <type_traits>

#include <immintrin.h>

namespace quillfern::vectormath
{
namespace
{
    template <typename D>
    constexpr int lanesOf = static_cast<int> (sizeof (D) / sizeof (double));

    // How many frames stage 2's smoothing trails stage 1's in a pass: more
    // than the time from a stage-1 envelope to the stage-2 target it leads to.
    constexpr int limiterLagFrames = 16;

    // A vector from the first `count` values at p, `fill` after them.
    template <typename D>
    inline __attribute__ ((always_inline)) D loadSome (const double* p, int count, double fill = 0.0) noexcept
    {
        if (count >= lanesOf<D>)
            return load<D> (p);
        double some[lanesOf<D>];
        for (int j = 0; j < lanesOf<D>; ++j)
            some[j] = j < count ? p[j] : fill;
        return load<D> (some);
    }

    template <typename D>
    inline __attribute__ ((always_inline)) void storeSome (double* p, D v, int count) noexcept
    {
        if (count >= lanesOf<D>)
        {
            store (p, v);
            return;
        }
        double some[lanesOf<D>];
        store (some, v);
        for (int j = 0; j < count; ++j)
            p[j] = some[j];
    }

    template <typename D, typename U>
    inline __attribute__ ((always_inline)) D magnitudeOf (D x) noexcept
    {
        return fromBits<D, U> (toBits<D, U> (x) & 0x7fffffffffffffffu);
    }

    // Inputs as the engine reads them: by the rule of InputCleaning.h where
    // the run asks for it (a vector comparison is false for NaN), else as they are.
    template <bool clean, typename D, typename U>
    inline __attribute__ ((always_inline)) D readInput (D x) noexcept
    {
        if constexpr (! clean)
            return x;
        const auto magnitude = magnitudeOf<D, U> (x);
        return ((magnitude >= quietestKept) & (magnitude <= loudestKept)) ? x : D {};
    }

    // Whether any bit of v is set, in one or two instructions where the set has them.
    template <typename U>
    inline __attribute__ ((always_inline)) bool anyOf (U v) noexcept
    {
#ifdef __AVX512F__
        if constexpr (sizeof (U) == 64)
            return _mm512_test_epi64_mask ((__m512i) v, (__m512i) v) != 0;
#endif
#ifdef __AVX__
        if constexpr (sizeof (U) == 32)
            return _mm256_testz_si256 ((__m256i) v, (__m256i) v) == 0;
#endif
        if constexpr (sizeof (U) == 16)
            return _mm_movemask_epi8 (_mm_cmpeq_epi32 ((__m128i) v, _mm_setzero_si128())) != 0xffff;
        std::uint64_t any = 0;
        for (int j = 0; j < static_cast<int> (sizeof (U) / sizeof (any)); ++j)
            any |= v[j];
        return any != 0;
    }

    // A stage's targets for a group of frames, left and right in separate
    // vectors: StageCurve.h's arithmetic on 20 log10 of the magnitudes, which
    // never sees one under the silence floor.
    template <typename D, typename U>
    inline __attribute__ ((always_inline)) void targetsOfMagnitudes (D magnitudeL, D magnitudeR,
                                                                     const StageCurve& curve, D& targetL,
                                                                     D& targetR) noexcept
    {
        const D floor = D {} + silenceFloor;
        const auto levelL = log10Of<D, U> (magnitudeL > floor ? magnitudeL : floor);
        const auto levelR = log10Of<D, U> (magnitudeR > floor ? magnitudeR : floor);
        const auto gainL = gainChangesOf (magnitudeL, 20.0 * levelL, curve);
        const auto gainR = gainChangesOf (magnitudeR, 20.0 * levelR, curve);
        targetL = targetsOf (gainL, gainR, curve);
        targetR = targetsOf (gainR, gainL, curve);
    }

    // A stage's targets for a run of frames. Where every magnitude of a group
    // lies under skipBelow (at or above the silence floor, and under the
    // knee), its targets are 0 without a logarithm: what the curve gives there.
    template <typename D, typename U, bool clean = false>
    TargetsFound findTargetsOf (const double* inL, const double* inR, int count, const StageCurve& curve,
                                double skipBelow, double* targetsL, double* targetsR) noexcept
    {
        D largest {}; // of the magnitudes that are numbers
        U differ {};
        for (int i = 0; i < count; i += lanesOf<D>)
        {
            const auto some = count - i;
            const auto magnitudeL = magnitudeOf<D, U> (readInput<clean, D, U> (loadSome<D> (inL + i, some)));
            const auto magnitudeR = magnitudeOf<D, U> (readInput<clean, D, U> (loadSome<D> (inR + i, some)));
            largest = magnitudeL > largest ? magnitudeL : largest;
            largest = magnitudeR > largest ? magnitudeR : largest;
            D targetL {}, targetR {};
            if (anyOf ((U) ((magnitudeL >= skipBelow) | (magnitudeR >= skipBelow))))
            {
                targetsOfMagnitudes<D, U> (magnitudeL, magnitudeR, curve, targetL, targetR);
                differ |= toBits<D, U> (targetL) ^ toBits<D, U> (targetR);
            }
            storeSome (targetsL + i, targetL, some);
            storeSome (targetsR + i, targetR, some);
        }
        const auto measuredFrom = std::max (silenceFloor, curve.unchangedBelow);
        return { anyOf ((U) (largest >= measuredFrom)), ! anyOf (differ) };
    }

    // Whether all `count` values equal the first.
    template <typename D, typename U>
    bool allEqualOf (const double* values, int count) noexcept
    {
        const D first = D {} + values[0];
        U differ {};
        for (int i = 0; i < count; i += lanesOf<D>)
            differ |= (U) (loadSome<D> (values + i, count - i, values[0]) != first);
        return ! anyOf (differ);
    }

    // expOf, sparing the reduction where no value of the vector needs it, as
    // for gains of a few dB (a limiter's mostly are): the same bits at less
    // than half the work.
    template <typename D, typename U>
    inline __attribute__ ((always_inline)) D expSparingReduction (D x) noexcept
    {
        if (anyOf ((U) (magnitudeOf<D, U> (x) > expUnreducedUpTo)))
            return expOf<D, U> (x);
        return expOfReduced (x);
    }

    template <typename D, typename U>
    inline __attribute__ ((always_inline)) D gainsOf (const double* envelopes, double nepersPerDb) noexcept
    {
        return expSparingReduction<D, U> (load<D> (envelopes) * nepersPerDb);
    }

    template <typename D, typename U, bool clean>
    void runPassWith (const EnginePass& p) noexcept
    {
        constexpr int lanes = lanesOf<D>;
        // In groups; stage 2's targets for a group are found a group after
        // its stage-1 smoothing, so at least two.
        constexpr int lag = std::max (2, (limiterLagFrames + lanes - 1) / lanes);
        constexpr auto capacity = static_cast<std::size_t> (passFrames + lanes);
        const auto n = p.numFrames;
        const auto groups = (n + lanes - 1) / lanes;
        const auto k = p.nepersPerDb;

        // Whole groups are read from these; what lies past the last frame
        // stays 0, so that it raises nothing.
        double boostL[capacity], boostR[capacity], limitL[capacity], limitR[capacity];
        double x2L[capacity], x2R[capacity], targetL[capacity], targetR[capacity];
        for (int i = n; i < groups * lanes; ++i)
            boostL[i] = boostR[i] = limitL[i] = limitR[i] = 0.0;

        auto* state = p.state;
        EnvelopeSmoothing boost (EnvelopePair { state[0], state[8] }, p.boost.attack, p.boost.release);
        EnvelopeSmoothing limiter (EnvelopePair { state[1], state[9] }, p.limiterSmoothing.attack,
                                   p.limiterSmoothing.release);
        const auto& curve = *p.limiter;
        const auto measuredFrom = std::max (silenceFloor, curve.unchangedBelow);

        // Until its first measured group, a limiter that starts at rest stays
        // at exactly 0 dB: no exponentials.
        const auto limiterAtRest = state[1] == 0.0 && state[9] == 0.0;
        auto firstMeasured = groups;

        // With `decaying` (a std::bool_constant), the step toward targets of +0.
        const auto smoothBoost = [&] (int i, auto decaying)
        {
            EnvelopePair e;
            if constexpr (decltype (decaying)::value)
                e = boost.decayStep();
            else
                e = boost.step (EnvelopePair { p.boostTargetsL[i], p.boostTargetsR[i] });
            boostL[i] = e[0];
            boostR[i] = e[1];
        };
        const auto smoothLimiter = [&] (int i, auto decaying)
        {
            EnvelopePair e;
            if constexpr (decltype (decaying)::value)
                e = limiter.decayStep();
            else
                e = limiter.step (EnvelopePair { targetL[i], targetR[i] });
            limitL[i] = e[0];
            limitR[i] = e[1];
        };

        // Where a stage's targets for a whole group are +0 and its envelopes
        // at or under 0 dB, as between hits, its chain is one multiply a frame.
        const auto decays =
            [&] (const EnvelopeSmoothing& smoothing, const double* targetsL, const double* targetsR, int count)
        {
            return smoothing.atOrUnderZero()
                   && ! anyOf (toBits<D, U> (loadSome<D> (targetsL, count))
                               | toBits<D, U> (loadSome<D> (targetsR, count)));
        };
        const std::true_type decaying {};
        const std::false_type stepping {};

        // Both chains of smoothing, frame by frame side by side, stage 1 on
        // group b and stage 2 on group l.
        const auto smooth = [&] (int b, int l)
        {
            const auto boosting = ! p.boostAtRest && b >= 0 && b < groups;
            const auto limiting = l >= 0 && l < groups;
            const auto boostDecays = boosting
                                     && decays (boost, p.boostTargetsL + b * lanes, p.boostTargetsR + b * lanes,
                                                std::min (lanes, n - b * lanes));
            const auto limiterDecays = limiting && decays (limiter, targetL + l * lanes, targetR + l * lanes, lanes);

            if (boosting && limiting && b < groups - 1)
            {
                const auto both = [&] (auto boostWay, auto limiterWay)
                {
                    for (int j = 0; j < lanes; ++j)
                    {
                        smoothBoost (b * lanes + j, boostWay);
                        smoothLimiter (l * lanes + j, limiterWay);
                    }
                };
                if (boostDecays && limiterDecays)
                    both (decaying, decaying);
                else if (boostDecays)
                    both (decaying, stepping);
                else if (limiterDecays)
                    both (stepping, decaying);
                else
                    both (stepping, stepping);
            }
            else
            {
                const auto one = [&] (int g, auto way, auto smoothFrame)
                {
                    for (int i = g * lanes; i < std::min (n, (g + 1) * lanes); ++i)
                        smoothFrame (i, way);
                };
                if (boosting)
                {
                    if (boostDecays)
                        one (b, decaying, smoothBoost);
                    else
                        one (b, stepping, smoothBoost);
                }
                if (limiting)
                {
                    if (limiterDecays)
                        one (l, decaying, smoothLimiter);
                    else
                        one (l, stepping, smoothLimiter);
                }
            }
            if (boostDecays)
                boost.settle();
            if (limiterDecays)
                limiter.settle();
        };

        // Stage 1's gains for group g, and stage 2's input and targets.
        const auto boostGains = [&] (int g)
        {
            const auto first = g * lanes, count = std::min (lanes, n - first);

            // Stage 1 turns the input by its gains; where it would turn a
            // moment down by g, stage 2 gets 2 - g. In mono stage 1 leaves
            // its right output at 0, so that the right-hand limiter detector
            // sees twice the input.
            const auto inL = readInput<clean, D, U> (loadSome<D> (p.inL + first, count));
            const auto inR = readInput<clean, D, U> (loadSome<D> (p.inR + first, count));
            auto y1L = inL, y1R = inR;
            if (! p.boostAtRest)
            {
                const auto gainL = gainsOf<D, U> (boostL + first, k);
                y1L = gainL * inL;
                if (! p.mono)
                    y1R = (p.boostLinked ? gainL : gainsOf<D, U> (boostR + first, k)) * inR;
            }
            const auto xL = (inL + inL) - y1L, xR = (inR + inR) - (p.mono ? D {} : y1R);
            store (x2L + first, xL);
            store (x2R + first, xR);

            const auto magnitudeL = magnitudeOf<D, U> (xL), magnitudeR = magnitudeOf<D, U> (xR);
            D tL {}, tR {};
            if (anyOf ((U) ((magnitudeL >= measuredFrom) | (magnitudeR >= measuredFrom))))
            {
                targetsOfMagnitudes<D, U> (magnitudeL, magnitudeR, curve, tL, tR);
                firstMeasured = std::min (firstMeasured, g);
            }
            store (targetL + first, tL);
            store (targetR + first, tR);
        };

        // Stage 2's gains for group g, and the output.
        const auto limiterGains = [&] (int g)
        {
            const auto first = g * lanes, count = std::min (lanes, n - first);

            // The exponential of 0 dB is exactly 1.
            if (limiterAtRest && g < firstMeasured)
            {
                storeSome (p.outL + first, load<D> (x2L + first), count);
                if (! p.mono)
                    storeSome (p.outR + first, load<D> (x2R + first), count);
                return;
            }
            storeSome (p.outL + first, gainsOf<D, U> (limitL + first, k) * load<D> (x2L + first), count);
            if (! p.mono)
                storeSome (p.outR + first, gainsOf<D, U> (limitR + first, k) * load<D> (x2R + first), count);
        };

        // Each group's gains a group after its smoothing, when its envelopes
        // are surely there: work that waits holds up the chains behind it.
        for (int g = 0; g <= groups + lag; ++g)
        {
            smooth (g, g - lag);
            if (g >= 1 && g - 1 < groups)
                boostGains (g - 1);
            if (g - lag - 1 >= 0)
                limiterGains (g - lag - 1);
        }

        if (! p.boostAtRest)
        {
            state[0] = boost.envelope[0];
            state[8] = boost.envelope[1];
        }
        // A limiter at rest that measured nothing keeps its envelopes as they were.
        if (firstMeasured < groups || ! limiterAtRest)
        {
            state[1] = limiter.envelope[0];
            state[9] = limiter.envelope[1];
        }
    }

    template <typename D, typename U>
    void runPassOf (const EnginePass& p) noexcept
    {
        if (p.cleanInputs)
            runPassWith<D, U, true> (p);
        else
            runPassWith<D, U, false> (p);
    }

    // One instruction set's kernels, for its entry in the dispatch table.
    template <typename D, typename U>
    struct KernelsOf
    {
        static void scaledExp (const double* in, double* out, int count, double scale) noexcept
        {
            forEach<D> (in, out, count, scale, [] (D x) { return expSparingReduction<D, U> (x); });
        }

        static void log10 (const double* in, double* out, int count) noexcept
        {
            forEach<D> (in, out, count, 1.0, [] (D x) { return log10Of<D, U> (x); });
        }

        static constexpr KernelTable table { scaledExp,           log10,
                                             findTargetsOf<D, U>, findTargetsOf<D, U, true>,
                                             runPassOf<D, U>,     allEqualOf<D, U> };
    };
} // namespace
} // namespace quillfern::vectormath
