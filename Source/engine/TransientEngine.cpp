#include "engine/TransientEngine.h"

#include "engine/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <emmintrin.h>

namespace quillfern
{

namespace
{
    constexpr double kneeHalfWidthDb = 1.0;
    constexpr double releaseMs = 70.0;

    constexpr double boostAttackMs = 0.8;
    constexpr double boostLink = 1.0;

    constexpr double limiterAttackMs = 0.01;
    constexpr double limiterThresholdDb = 0.0;
    constexpr double limiterRatio = 1000.0;
    constexpr double limiterLink = 0.7;

    // dB to the natural exponent of the gain: (dB / 20) * ln 10 in one multiply.
    const double nepersPerDb = std::log (10.0) / 20.0;

    double boostThreshold (double depth) noexcept
    {
        return depth * -36.0;
    }
    double boostRatio (double snap) noexcept
    {
        return (snap * 5.0) * snap + 1.0;
    }

    // Magnitudes below this are under the knee even after the logarithm's
    // rounding, so their gain change is exactly 0 without computing it.
    double unchangedBelow (double threshold, double kneeHalfWidth) noexcept
    {
        return std::exp ((threshold - kneeHalfWidth) * nepersPerDb) * (1.0 - 1e-9);
    }

    // One frame's left and right values, worked on together: both channels'
    // detectors do the same arithmetic.
    typedef double Pair __attribute__ ((vector_size (16)));
    typedef std::int64_t PairMask __attribute__ ((vector_size (16)));

    Pair loadPair (const double* p) noexcept
    {
        Pair v;
        std::memcpy (&v, p, sizeof v);
        return v;
    }

    void storePair (double* p, Pair v) noexcept
    {
        std::memcpy (p, &v, sizeof v);
    }

    // The static curve's constants, with the reciprocals that spare the
    // curve its divisions.
    void setCurve (StageSettings& s, double threshold, double ratio, double kneeHalfWidth) noexcept
    {
        s.threshold = threshold;
        s.ratio = ratio;
        s.kneeHalfWidth = kneeHalfWidth;
        s.inverseRatio = 1.0 / ratio;
        s.inverseKneeWidth = 1.0 / (kneeHalfWidth * 4.0);
    }

    // Below this a magnitude is surely under a stage's knee.
    double measuredFrom (const StageSettings& s) noexcept
    {
        return std::max (silenceFloor, s.unchangedBelow);
    }

    // One stage's work on one chunk, from the targets to the envelopes.
    struct StageRun
    {
        double targets[2 * TransientEngine::chunkSize];   // left and right interleaved
        double envelopes[2 * TransientEngine::chunkSize]; // likewise
        int numSamples = 0;
        bool toSmooth = false; // targets found, smoothing still to run
        bool atRest = true;    // every envelope at 0 dB for the whole chunk
    };

    // For findTargets: the settings stay as they are for the whole chunk.
    struct SteadySettings
    {
        void operator() (int) const noexcept {}
    };

    // Whether Depth and Snap keep their first values for a whole run.
    bool staysSteady (const double* depths, const double* snaps, int numSamples) noexcept
    {
        // A count rather than a flag, so that the comparisons run many at a time.
        int moves = 0;
        for (int i = 1; i < numSamples; ++i)
            moves += (depths[i] != depths[0]) + (snaps[i] != snaps[0]);
        return moves == 0;
    }

    // Finds a chunk's targets for stage k; `beforeFrame` may change the
    // settings between frames, all but unchangedBelow. Leaves the run at rest,
    // with nothing to smooth, when the stage stays at rest.
    //
    // Only the envelopes' smoothing depends on the frame before; the levels
    // and the gain changes they aim at are found for the whole chunk first,
    // the logarithms many at a time.
    template <typename BeforeFrame>
    void findTargets (const double* state, int k, const double* inL, const double* inR, int numSamples,
                      const StageSettings& s, BeforeFrame beforeFrame, StageRun& run) noexcept
    {
        run.numSamples = numSamples;
        run.atRest = true;
        run.toSmooth = false;

        // The logarithm sees no magnitude under the silence floor: the curve
        // ignores those anyway, and log10 (0) would bring -inf, and with it
        // -inf - -inf, into the arithmetic (a trap where a host unmasks
        // floating-point exceptions).
        double magnitudes[2 * TransientEngine::chunkSize];
        auto* levels = run.targets; // replaced by the targets frame by frame
        Pair largest {};
        const Pair floor { silenceFloor, silenceFloor };
        for (int i = 0; i < numSamples; ++i)
        {
            const Pair magnitude { std::fabs (inL[i]), std::fabs (inR[i]) };
            storePair (magnitudes + 2 * i, magnitude);
            storePair (levels + 2 * i, magnitude > floor ? magnitude : floor);
            largest = magnitude > largest ? magnitude : largest;
        }

        // At rest and under the knee a stage stays at rest: the limiter's
        // usual case, taken without any further work.
        const auto measured = std::max (largest[0], largest[1]) >= measuredFrom (s);
        if (! measured && state[k] == 0.0 && state[k + 8] == 0.0)
            return;

        run.toSmooth = true;
        if (! measured)
        {
            std::fill_n (run.targets, 2 * numSamples, 0.0);
            return;
        }

        vectormath::log10 (levels, levels, 2 * numSamples);
        if constexpr (std::is_same_v<BeforeFrame, SteadySettings>)
        {
            // The same arithmetic, many frames at a time.
            vectormath::stageTargets (magnitudes, levels, 2 * numSamples, s);
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
            {
                beforeFrame (i);
                const auto gain = gainChangesOf (loadPair (magnitudes + 2 * i), 20.0 * loadPair (levels + 2 * i), s);
                storePair (run.targets + 2 * i, targetsOf (gain, otherChannel<Pair, 0, 1> (gain), s));
            }
        }
    }

    // The envelopes' smoothing, frame by frame: an attenuation deeper than
    // the current envelope moves with the attack coefficient, an equal or
    // shallower one with the release coefficient. As both coefficients are
    // positive, the distance to the target times the one that applies is the
    // smaller of both products when attack <= release, and the larger
    // otherwise, bit for bit; that spares the comparison on the one chain of
    // work that cannot run ahead.
    struct Smoothing
    {
        Smoothing (const double* state, int k, const StageSettings& s, StageRun& r) noexcept
            : run (r), envelope { state[k], state[k + 8] }, attack (Pair {} + s.attack), release (Pair {} + s.release),
              attackIsFaster (s.attack <= s.release)
        {
        }

        void step (int i) noexcept
        {
            const auto distance = envelope - loadPair (run.targets + 2 * i);
            const auto byAttack = distance * attack, byRelease = distance * release;
            envelope = (attackIsFaster ? _mm_min_pd (byAttack, byRelease) : _mm_max_pd (byAttack, byRelease))
                       + loadPair (run.targets + 2 * i);
            storePair (run.envelopes + 2 * i, envelope);
            moved |= envelope != 0.0;
        }

        void finish (double* state, int k) noexcept
        {
            state[k] = envelope[0];
            state[k + 8] = envelope[1];
            run.atRest = (moved[0] | moved[1]) == 0;
            run.toSmooth = false;
        }

        StageRun& run;
        Pair envelope;
        const Pair attack, release;
        const bool attackIsFaster;
        PairMask moved {};
    };

    // Smooths stage k's run, if it has one.
    void smoothRun (double* state, int k, const StageSettings& s, StageRun& run) noexcept
    {
        if (! run.toSmooth)
            return;
        Smoothing smoothing (state, k, s, run);
        for (int i = 0; i < run.numSamples; ++i)
            smoothing.step (i);
        smoothing.finish (state, k);
    }

    // Smooths a run of stage 1 and one of stage 2 in one loop where both have
    // one: two chains of work that do not wait on each other, so that each
    // runs in the other's shadow.
    void smoothRuns (double* state, const StageSettings& boost, StageRun& boostRun, const StageSettings& limiter,
                     StageRun& limiterRun) noexcept
    {
        if (! boostRun.toSmooth || ! limiterRun.toSmooth)
        {
            smoothRun (state, 0, boost, boostRun);
            smoothRun (state, 1, limiter, limiterRun);
            return;
        }

        Smoothing first (state, 0, boost, boostRun), second (state, 1, limiter, limiterRun);
        const auto together = std::min (boostRun.numSamples, limiterRun.numSamples);
        for (int i = 0; i < together; ++i)
        {
            first.step (i);
            second.step (i);
        }
        for (int i = together; i < boostRun.numSamples; ++i)
            first.step (i);
        for (int i = together; i < limiterRun.numSamples; ++i)
            second.step (i);
        first.finish (state, 0);
        second.finish (state, 1);
    }

    // out = in * 10^(envelope / 20) for a run of frames, the envelopes given
    // left and right interleaved. At 0 dB the gain is exactly 1, so a run at
    // rest needs no exponential. In mono the right output is not written.
    inline __attribute__ ((always_inline)) void applyGains (const double* envelopes, bool atRest, const double* inL,
                                                            const double* inR, double* outL, double* outR,
                                                            int numSamples, bool mono) noexcept
    {
        if (atRest)
        {
            for (int i = 0; i < numSamples; ++i)
                outL[i] = inL[i];
            if (! mono)
                for (int i = 0; i < numSamples; ++i)
                    outR[i] = inR[i];
            return;
        }

        // The exponential of 0 dB is exactly 1 on every instruction set, so
        // frames at 0 dB pass unchanged here too.
        double gains[2 * TransientEngine::chunkSize];

        // Mono needs no right-hand gains: half the exponentials.
        if (mono)
        {
            double lefts[TransientEngine::chunkSize];
            for (int i = 0; i < numSamples; ++i)
                lefts[i] = envelopes[2 * i];

            vectormath::scaledExp (lefts, gains, numSamples, nepersPerDb);
            for (int i = 0; i < numSamples; ++i)
                outL[i] = gains[i] * inL[i];
            return;
        }

        vectormath::scaledExp (envelopes, gains, 2 * numSamples, nepersPerDb);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto out = loadPair (gains + 2 * i) * Pair { inL[i], inR[i] };
            outL[i] = out[0];
            outR[i] = out[1];
        }
    }
} // namespace

double smoothingCoefficient (double sampleRate, double timeMs) noexcept
{
    // Under 0.005 samples the coefficient is 0 anyway (exp underflows); taken
    // here without dividing, so that a host's sample rate of 0 (or NaN) raises
    // nothing.
    const auto samples = sampleRate * timeMs * 0.001;
    return samples >= 0.005 ? std::exp (std::log (0.01) / samples) : 0.0;
}

double softKneeCurve (double x, double threshold, double ratio, double kneeHalfWidth) noexcept
{
    if (x <= threshold - kneeHalfWidth)
        return x;

    if (x > threshold + kneeHalfWidth)
        return (x - threshold) / ratio + threshold;

    const auto intoKnee = x - threshold + kneeHalfWidth;
    return ((1.0 / ratio - 1.0) * intoKnee) * intoKnee / (kneeHalfWidth * 4.0) + x;
}

StageSettings makeStageSettings (double sampleRate, double attackTimeMs, double releaseTimeMs, double threshold,
                                 double ratio, double kneeHalfWidth, double link) noexcept
{
    StageSettings s;
    s.attack = smoothingCoefficient (sampleRate, attackTimeMs);
    s.release = smoothingCoefficient (sampleRate, releaseTimeMs);
    setCurve (s, threshold, ratio, kneeHalfWidth);
    s.link = link;
    s.unlinked = 1.0 - link;
    s.unchangedBelow = unchangedBelow (threshold, kneeHalfWidth);
    return s;
}

void processDynamicsStage (double* state, int k, double a, double b, double* outL, double* outR, double sampleRate,
                           double attackTimeMs, double releaseTimeMs, double threshold, double ratio,
                           double kneeHalfWidth, double link, bool mono) noexcept
{
    const auto settings =
        makeStageSettings (sampleRate, attackTimeMs, releaseTimeMs, threshold, ratio, kneeHalfWidth, link);
    StageRun run;
    findTargets (state, k, &a, &b, 1, settings, SteadySettings {}, run);
    smoothRun (state, k, settings, run);
    double l = 0.0, r = 0.0;
    applyGains (run.envelopes, run.atRest, &a, &b, &l, &r, 1, mono);
    *outL = l;
    if (! mono)
        *outR = r;
}

void TransientEngine::setSampleRate (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    boost.attack = smoothingCoefficient (sampleRate, boostAttackMs);
    limiter.attack = smoothingCoefficient (sampleRate, limiterAttackMs);
    boost.release = limiter.release = smoothingCoefficient (sampleRate, releaseMs);

    setCurve (limiter, limiterThresholdDb, limiterRatio, kneeHalfWidthDb);
    limiter.link = limiterLink;
    limiter.unlinked = 1.0 - limiterLink;
    limiter.unchangedBelow = unchangedBelow (limiterThresholdDb, kneeHalfWidthDb);
}

void TransientEngine::setParameters (double newDepth, double newSnap) noexcept
{
    depth = newDepth;
    snap = newSnap;
    setCurve (boost, boostThreshold (depth), boostRatio (snap), kneeHalfWidthDb);
    boost.link = boostLink;
    boost.unlinked = 1.0 - boostLink;
    // Left at 0, so that Depth can move at every frame without an exponential
    // each time: the curve itself gives exactly 0 dB under the knee.
    boost.unchangedBelow = 0.0;
}

void TransientEngine::processBlock (double* state, const double* inL, const double* inR, double* outL, double* outR,
                                    int numSamples, double newSampleRate, const double* depths, const double* snaps,
                                    bool mono) noexcept
{
    if (newSampleRate != sampleRate)
        setSampleRate (newSampleRate);

    // Stage 2 of each chunk is smoothed together with stage 1 of the next;
    // until then its inputs wait here, and its outputs are written then.
    StageRun boostRun, limiterRun;
    double x2L[chunkSize], x2R[chunkSize];
    auto pending = -1; // where the chunk whose limiter is still to run starts

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const auto n = std::min (chunkSize, numSamples - start);

        // Stage 1, the compressor used backwards; its constants follow Depth
        // and Snap sample by sample, recomputed only when they change, and
        // kept in registers through a chunk where they hold still.
        const auto followParameters = [&] (int i)
        {
            if (depths[start + i] != depth || snaps[start + i] != snap)
                setParameters (depths[start + i], snaps[start + i]);
        };
        if (staysSteady (depths + start, snaps + start, n))
        {
            followParameters (0);
            findTargets (state, 0, inL + start, inR + start, n, boost, SteadySettings {}, boostRun);
        }
        else
        {
            findTargets (state, 0, inL + start, inR + start, n, boost, followParameters, boostRun);
        }
        smoothRuns (state, boost, boostRun, limiter, limiterRun);
        if (pending >= 0)
            applyGains (limiterRun.envelopes, limiterRun.atRest, x2L, x2R, outL + pending, outR + pending,
                        limiterRun.numSamples, mono);

        double y1L[chunkSize], y1R[chunkSize];
        applyGains (boostRun.envelopes, boostRun.atRest, inL + start, inR + start, y1L, y1R, n, mono);

        // Where the compressor would turn a moment down by g, turn it up by
        // 2 - g. In mono stage 1 leaves its right output at 0, so the
        // right-hand limiter detector sees twice the input.
        for (int i = 0; i < n; ++i)
        {
            x2L[i] = (inL[start + i] + inL[start + i]) - y1L[i];
            x2R[i] = (inR[start + i] + inR[start + i]) - (mono ? 0.0 : y1R[i]);
        }

        // Stage 2, the limiter.
        findTargets (state, 1, x2L, x2R, n, limiter, SteadySettings {}, limiterRun);
        pending = start;
    }

    if (pending >= 0)
    {
        smoothRun (state, 1, limiter, limiterRun);
        applyGains (limiterRun.envelopes, limiterRun.atRest, x2L, x2R, outL + pending, outR + pending,
                    limiterRun.numSamples, mono);
    }
}

void processTransientSample (double* state, double inL, double inR, double* outL, double* outR, double sampleRate,
                             double depth, double snap, bool mono) noexcept
{
    double l = 0.0, r = 0.0;
    TransientEngine().processBlock (state, &inL, &inR, &l, &r, 1, sampleRate, &depth, &snap, mono);
    *outL = l;
    if (! mono)
        *outR = r;
}

} // namespace quillfern
