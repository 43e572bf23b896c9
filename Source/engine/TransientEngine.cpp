#include "engine/TransientEngine.h"

#include "engine/VectorMath.h"

#include <cmath>

namespace quillfern
{

namespace
{
    // Below this magnitude a sample is measured as silence (-160 dB, which is
    // also 20 * log10 (1e-8), so the floor joins the curve).
    constexpr double silenceFloor = 1e-8;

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

    // fmin without the library call; gain changes are never NaN.
    double deeperOf (double a, double b) noexcept { return b < a ? b : a; }

    double boostThreshold (double depth) noexcept { return depth * -36.0; }
    double boostRatio (double snap) noexcept { return (snap * 5.0) * snap + 1.0; }

    // Magnitudes below this are under the knee even after the logarithm's
    // rounding, so their gain change is exactly 0 without computing it.
    double unchangedBelow (double threshold, double kneeHalfWidth) noexcept
    {
        return std::pow (10.0, (threshold - kneeHalfWidth) / 20.0) * (1.0 - 1e-9);
    }

    // An attenuation deeper than the current envelope moves with the attack
    // coefficient; an equal or shallower one with the release coefficient.
    double follow (double envelope, double target, double attack, double release) noexcept
    {
        const auto coefficient = envelope > target ? attack : release;
        return (envelope - target) * coefficient + target;
    }

    double gainChange (double magnitude, double log10Magnitude, const StageSettings& s) noexcept
    {
        if (magnitude < silenceFloor || magnitude < s.unchangedBelow)
            return 0.0;

        const auto level = 20.0 * log10Magnitude;
        return softKneeCurve (level, s.threshold, s.ratio, s.kneeHalfWidth) - level;
    }

    // At rest (both envelopes at 0 dB) and with both channels under the knee
    // a stage passes its input unchanged and stays at rest: the common case of
    // the limiter, taken without any further work.
    bool passesUnchanged (const double* state, int k, double a, double b, const StageSettings& s) noexcept
    {
        return state[k] == 0.0 && state[k + 8] == 0.0 && std::fabs (a) < s.unchangedBelow
               && std::fabs (b) < s.unchangedBelow;
    }

    inline __attribute__ ((always_inline)) void runStage (double* state, int k, double a, double b, double& outL,
                                                          double& outR, const StageSettings& s, bool mono) noexcept
    {
        if (passesUnchanged (state, k, a, b, s))
        {
            outL = a;
            if (! mono)
                outR = b;
            return;
        }

        const auto magnitudeL = std::fabs (a);
        const auto magnitudeR = std::fabs (b);
        const auto measureL = magnitudeL >= silenceFloor && magnitudeL >= s.unchangedBelow;
        const auto measureR = magnitudeR >= silenceFloor && magnitudeR >= s.unchangedBelow;

        double gainL = 0.0, gainR = 0.0;
        if (measureL || measureR)
        {
            const auto logs = vectormath::log10 (magnitudeL, magnitudeR);
            gainL = gainChange (magnitudeL, logs.left, s);
            gainR = gainChange (magnitudeR, logs.right, s);
        }

        // The linked part follows the deeper of the two gain changes.
        const auto deeper = deeperOf (gainL, gainR);
        const auto envelopeL = follow (state[k], s.unlinked * gainL + deeper * s.link, s.attack, s.release);
        const auto envelopeR = follow (state[k + 8], s.unlinked * gainR + deeper * s.link, s.attack, s.release);
        state[k] = envelopeL;
        state[k + 8] = envelopeR;

        // At 0 dB the gain is exactly 1: no exponential needed.
        if (envelopeL == 0.0 && envelopeR == 0.0)
        {
            outL = a;
            if (! mono)
                outR = b;
            return;
        }

        // The right detector runs in mono too; only its output is not written.
        const auto gains = vectormath::exp (envelopeL * nepersPerDb, envelopeR * nepersPerDb);
        outL = envelopeL == 0.0 ? a : gains.left * a;
        if (! mono)
            outR = envelopeR == 0.0 ? b : gains.right * b;
    }
} // namespace

double smoothingCoefficient (double sampleRate, double timeMs) noexcept
{
    return std::exp (std::log (0.01) / (sampleRate * timeMs * 0.001));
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
    s.threshold = threshold;
    s.ratio = ratio;
    s.kneeHalfWidth = kneeHalfWidth;
    s.link = link;
    s.unlinked = 1.0 - link;
    s.unchangedBelow = unchangedBelow (threshold, kneeHalfWidth);
    return s;
}

void processDynamicsStage (double* state, int k, double a, double b, double* outL, double* outR,
                           double sampleRate, double attackTimeMs, double releaseTimeMs,
                           double threshold, double ratio, double kneeHalfWidth,
                           double link, bool mono) noexcept
{
    double l = 0.0, r = 0.0;
    runStage (state, k, a, b, l, r,
              makeStageSettings (sampleRate, attackTimeMs, releaseTimeMs, threshold, ratio, kneeHalfWidth, link), mono);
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

    limiter.threshold = limiterThresholdDb;
    limiter.ratio = limiterRatio;
    limiter.kneeHalfWidth = kneeHalfWidthDb;
    limiter.link = limiterLink;
    limiter.unlinked = 1.0 - limiterLink;
    limiter.unchangedBelow = unchangedBelow (limiterThresholdDb, kneeHalfWidthDb);
}

void TransientEngine::setParameters (double newDepth, double newSnap) noexcept
{
    depth = newDepth;
    snap = newSnap;
    boost.threshold = boostThreshold (depth);
    boost.ratio = boostRatio (snap);
    boost.kneeHalfWidth = kneeHalfWidthDb;
    boost.link = boostLink;
    boost.unlinked = 1.0 - boostLink;
    boost.unchangedBelow = unchangedBelow (boost.threshold, kneeHalfWidthDb);
}

void TransientEngine::process (double* state, double inL, double inR, double* outL, double* outR,
                               double newSampleRate, double newDepth, double newSnap, bool mono) noexcept
{
    // Constants are recomputed only when what they depend on changes.
    if (newSampleRate != sampleRate)
        setSampleRate (newSampleRate);
    if (newDepth != depth || newSnap != snap)
        setParameters (newDepth, newSnap);

    double y1L = 0.0, y1R = 0.0;
    runStage (state, 0, inL, inR, y1L, y1R, boost, mono);

    // Where the compressor would turn a moment down by g, turn it up by 2 - g.
    double y2L = 0.0, y2R = 0.0;
    runStage (state, 1, (inL + inL) - y1L, (inR + inR) - y1R, y2L, y2R, limiter, mono);

    *outL = y2L;
    if (! mono)
        *outR = y2R;
}

void processTransientSample (double* state, double inL, double inR, double* outL, double* outR,
                             double sampleRate, double depth, double snap, bool mono) noexcept
{
    TransientEngine engine;
    engine.process (state, inL, inR, outL, outR, sampleRate, depth, snap, mono);
}

} // namespace quillfern
