#include "engine/TransientEngine.h"

#include "engine/EnvelopeSmoothing.h"
#include "engine/InputCleaning.h"
#include "engine/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

    bool sameBits (double a, double b) noexcept
    {
        return std::memcmp (&a, &b, sizeof a) == 0;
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

    // A run's targets for stage 1 while its settings move: `beforeFrame`
    // changes them between frames, all but unchangedBelow. The logarithms run
    // many at a time, the curve frame by frame. With `cleanInputs`, the inputs
    // are read by the rule of InputCleaning.h.
    template <typename BeforeFrame>
    TargetsFound findMovingTargets (const double* inL, const double* inR, int numSamples, const StageSettings& s,
                                    bool cleanInputs, BeforeFrame beforeFrame, double* targetsL,
                                    double* targetsR) noexcept
    {
        // The logarithm sees no magnitude under the silence floor: the curve
        // ignores those anyway, and log10 (0) would bring -inf, and with it
        // -inf - -inf, into the arithmetic (a trap where a host unmasks
        // floating-point exceptions).
        double magnitudes[2 * passFrames], levels[2 * passFrames];
        Pair largest {};
        const Pair floor { silenceFloor, silenceFloor };
        for (int i = 0; i < numSamples; ++i)
        {
            const auto l = cleanInputs ? cleanedSample (inL[i]) : inL[i];
            const auto r = cleanInputs ? cleanedSample (inR[i]) : inR[i];
            const Pair magnitude { std::fabs (l), std::fabs (r) };
            storePair (magnitudes + 2 * i, magnitude);
            storePair (levels + 2 * i, magnitude > floor ? magnitude : floor);
            largest = magnitude > largest ? magnitude : largest;
        }

        TargetsFound found;
        found.measured = std::max (largest[0], largest[1]) >= measuredFrom (s);
        if (! found.measured)
        {
            // Under the knee throughout: no gain change anywhere.
            std::fill_n (targetsL, numSamples, 0.0);
            std::fill_n (targetsR, numSamples, 0.0);
            return found;
        }

        vectormath::log10 (levels, levels, 2 * numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            beforeFrame (i);
            const auto gain = gainChangesOf (loadPair (magnitudes + 2 * i), 20.0 * loadPair (levels + 2 * i), s);
            const auto targets = targetsOf (gain, otherChannel<Pair, 0, 1> (gain), s);
            targetsL[i] = targets[0];
            targetsR[i] = targets[1];
            found.linked = found.linked && sameBits (targets[0], targets[1]);
        }
        return found;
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
    const auto s = makeStageSettings (sampleRate, attackTimeMs, releaseTimeMs, threshold, ratio, kneeHalfWidth, link);
    double targetL = 0.0, targetR = 0.0;
    const auto found = vectormath::findTargets (&a, &b, 1, s, measuredFrom (s), &targetL, &targetR);

    // At rest and under the knee a stage stays at rest; at 0 dB it passes
    // its input unchanged.
    auto atRest = ! found.measured && state[k] == 0.0 && state[k + 8] == 0.0;
    if (! atRest)
    {
        EnvelopeSmoothing smoothing (EnvelopePair { state[k], state[k + 8] }, s.attack, s.release);
        const auto envelope = smoothing.step (EnvelopePair { targetL, targetR });
        state[k] = envelope[0];
        state[k + 8] = envelope[1];
        atRest = envelope[0] == 0.0 && envelope[1] == 0.0;
    }
    if (atRest)
    {
        *outL = a;
        if (! mono)
            *outR = b;
        return;
    }

    // Mono needs no right-hand gain.
    double gains[2];
    vectormath::scaledExp (state + k, gains, 1, nepersPerDb);
    *outL = gains[0] * a;
    if (! mono)
    {
        vectormath::scaledExp (state + k + 8, gains + 1, 1, nepersPerDb);
        *outR = gains[1] * b;
    }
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

double TransientEngine::boostSkipBelow() noexcept
{
    // One exponential for each new threshold, and only where the settings
    // hold still for a chunk: under automation stage 1 takes every logarithm.
    if (boost.threshold != skipThreshold)
    {
        skipThreshold = boost.threshold;
        skipBelow = std::max (silenceFloor, unchangedBelow (boost.threshold, boost.kneeHalfWidth));
    }
    return skipBelow;
}

void TransientEngine::processBlock (double* state, const double* inL, const double* inR, double* outL, double* outR,
                                    int numSamples, double newSampleRate, const double* depths, const double* snaps,
                                    bool mono) noexcept
{
    RunOptions options;
    options.mono = mono;
    processBlock (state, inL, inR, outL, outR, numSamples, newSampleRate, depths, snaps, options);
}

void TransientEngine::processBlock (double* state, const double* inL, const double* inR, double* outL, double* outR,
                                    int numSamples, double newSampleRate, const double* depths, const double* snaps,
                                    RunOptions options) noexcept
{
    if (newSampleRate != sampleRate)
        setSampleRate (newSampleRate);

    EnginePass pass;
    pass.mono = options.mono;
    pass.cleanInputs = options.cleanInputs;
    pass.boost = { boost.attack, boost.release };
    pass.limiter = &limiter;
    pass.limiterSmoothing = { limiter.attack, limiter.release };
    pass.state = state;
    pass.nepersPerDb = nepersPerDb;

    double targetsL[chunkSize], targetsR[chunkSize];
    pass.boostTargetsL = targetsL;
    pass.boostTargetsR = targetsR;

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const auto n = std::min (chunkSize, numSamples - start);

        // Stage 1, the compressor used backwards; its constants follow Depth
        // and Snap sample by sample, recomputed only when they change, and
        // kept in registers through a chunk where they hold still.
        const auto followParameters = [&] (int i)
        {
            if (depths[i] != depth || snaps[i] != snap)
                setParameters (depths[i], snaps[i]);
        };
        TargetsFound found;
        if (options.parametersHeld
            || (vectormath::allEqual (depths + start, n) && vectormath::allEqual (snaps + start, n)))
        {
            followParameters (options.parametersHeld ? 0 : start);
            found = vectormath::findTargets (inL + start, inR + start, n, boost, boostSkipBelow(), targetsL, targetsR,
                                             options.cleanInputs);
        }
        else
        {
            found = findMovingTargets (
                inL + start, inR + start, n, boost, options.cleanInputs, [&] (int i) { followParameters (start + i); },
                targetsL, targetsR);
        }

        // At rest and under the knee stage 1 stays at rest: it passes its
        // input unchanged. Its two envelopes are one where they start alike
        // and aim alike throughout.
        pass.boostAtRest = ! found.measured && state[0] == 0.0 && state[8] == 0.0;
        pass.boostLinked = found.linked && sameBits (state[0], state[8]);

        // Then stage 2, the limiter, with stage 1's output.
        pass.inL = inL + start;
        pass.inR = inR + start;
        pass.outL = outL + start;
        pass.outR = outR + start;
        pass.numFrames = n;
        vectormath::runPass (pass);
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
