#include "engine/TransientEngine.h"

#include "engine/VectorMath.h"

#include <algorithm>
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

    // An attenuation deeper than the current envelope moves with the attack
    // coefficient; an equal or shallower one with the release coefficient.
    double follow (double envelope, double target, double attack, double release) noexcept
    {
        const auto coefficient = envelope > target ? attack : release;
        return (envelope - target) * coefficient + target;
    }

    // fmin without the library call; gain changes are never NaN.
    double deeperOf (double a, double b) noexcept
    {
        return b < a ? b : a;
    }

    double gainChange (double magnitude, double log10Magnitude, const StageSettings& s) noexcept
    {
        if (magnitude < silenceFloor || magnitude < s.unchangedBelow)
            return 0.0;

        const auto level = 20.0 * log10Magnitude;
        return softKneeCurve (level, s.threshold, s.ratio, s.kneeHalfWidth) - level;
    }

    struct Envelopes
    {
        double left, right;
    };

    // One sample on for a stage's envelopes, given its inputs a and b.
    inline __attribute__ ((always_inline)) Envelopes followInput (Envelopes e, double a, double b,
                                                                  const StageSettings& s) noexcept
    {
        const auto magnitudeL = std::fabs (a);
        const auto magnitudeR = std::fabs (b);
        const auto measureL = magnitudeL >= silenceFloor && magnitudeL >= s.unchangedBelow;
        const auto measureR = magnitudeR >= silenceFloor && magnitudeR >= s.unchangedBelow;

        // At rest and under the knee a stage stays at rest: the limiter's
        // usual case, taken without any further work.
        if (! (measureL || measureR) && e.left == 0.0 && e.right == 0.0)
            return e;

        double gainL = 0.0, gainR = 0.0;
        if (measureL || measureR)
        {
            const auto logs = vectormath::log10 (magnitudeL, magnitudeR);
            gainL = gainChange (magnitudeL, logs.left, s);
            gainR = gainChange (magnitudeR, logs.right, s);
        }

        // The linked part follows the deeper of the two gain changes.
        const auto deeper = deeperOf (gainL, gainR);
        return { follow (e.left, s.unlinked * gainL + deeper * s.link, s.attack, s.release),
                 follow (e.right, s.unlinked * gainR + deeper * s.link, s.attack, s.release) };
    }

    // Runs stage k's detectors over a run of frames, storing its envelopes
    // left and right interleaved; `beforeFrame` may change the settings
    // between frames. True when every envelope stayed at 0 dB.
    template <typename BeforeFrame>
    bool followChunk (double* state, int k, const double* inL, const double* inR, double* envelopes, int numSamples,
                      const StageSettings& s, BeforeFrame beforeFrame) noexcept
    {
        Envelopes e { state[k], state[k + 8] };
        auto atRest = true;
        for (int i = 0; i < numSamples; ++i)
        {
            beforeFrame (i);
            e = followInput (e, inL[i], inR[i], s);
            envelopes[2 * i] = e.left;
            envelopes[2 * i + 1] = e.right;
            atRest = atRest && e.left == 0.0 && e.right == 0.0;
        }
        state[k] = e.left;
        state[k + 8] = e.right;
        return atRest;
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

        double gains[2 * TransientEngine::chunkSize];

        // Mono needs no right-hand gains: half the exponentials.
        if (mono)
        {
            double lefts[TransientEngine::chunkSize + 1];
            for (int i = 0; i < numSamples; ++i)
                lefts[i] = envelopes[2 * i];
            lefts[numSamples] = 0.0;

            vectormath::scaledExp (lefts, gains, (numSamples + 1) & ~1, nepersPerDb);
            for (int i = 0; i < numSamples; ++i)
                outL[i] = lefts[i] == 0.0 ? inL[i] : gains[i] * inL[i];
            return;
        }

        vectormath::scaledExp (envelopes, gains, 2 * numSamples, nepersPerDb);

        for (int i = 0; i < numSamples; ++i)
        {
            outL[i] = envelopes[2 * i] == 0.0 ? inL[i] : gains[2 * i] * inL[i];
            outR[i] = envelopes[2 * i + 1] == 0.0 ? inR[i] : gains[2 * i + 1] * inR[i];
        }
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

void processDynamicsStage (double* state, int k, double a, double b, double* outL, double* outR, double sampleRate,
                           double attackTimeMs, double releaseTimeMs, double threshold, double ratio,
                           double kneeHalfWidth, double link, bool mono) noexcept
{
    const auto settings =
        makeStageSettings (sampleRate, attackTimeMs, releaseTimeMs, threshold, ratio, kneeHalfWidth, link);
    const auto e = followInput ({ state[k], state[k + 8] }, a, b, settings);
    state[k] = e.left;
    state[k + 8] = e.right;

    const double envelopes[2] = { e.left, e.right };
    double l = 0.0, r = 0.0;
    applyGains (envelopes, e.left == 0.0 && e.right == 0.0, &a, &b, &l, &r, 1, mono);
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

void TransientEngine::processBlock (double* state, const double* inL, const double* inR, double* outL, double* outR,
                                    int numSamples, double newSampleRate, const double* depths, const double* snaps,
                                    bool mono) noexcept
{
    if (newSampleRate != sampleRate)
        setSampleRate (newSampleRate);

    for (int start = 0; start < numSamples; start += chunkSize)
        processChunk (state, inL + start, inR + start, outL + start, outR + start,
                      std::min (chunkSize, numSamples - start), depths + start, snaps + start, mono);
}

void TransientEngine::processChunk (double* state, const double* inL, const double* inR, double* outL, double* outR,
                                    int numSamples, const double* depths, const double* snaps, bool mono) noexcept
{
    double envelopes[2 * chunkSize]; // left and right interleaved
    double y1L[chunkSize], y1R[chunkSize], x2L[chunkSize], x2R[chunkSize];

    // Stage 1, the compressor used backwards; its constants follow Depth and
    // Snap sample by sample, recomputed only when they change.
    const auto boostAtRest = followChunk (state, 0, inL, inR, envelopes, numSamples, boost,
                                          [&] (int i)
                                          {
                                              if (depths[i] != depth || snaps[i] != snap)
                                                  setParameters (depths[i], snaps[i]);
                                          });
    applyGains (envelopes, boostAtRest, inL, inR, y1L, y1R, numSamples, mono);

    // Where the compressor would turn a moment down by g, turn it up by 2 - g.
    // In mono stage 1 leaves its right output at 0, so the right-hand limiter
    // detector sees twice the input.
    for (int i = 0; i < numSamples; ++i)
    {
        x2L[i] = (inL[i] + inL[i]) - y1L[i];
        x2R[i] = (inR[i] + inR[i]) - (mono ? 0.0 : y1R[i]);
    }

    // Stage 2, the limiter.
    const auto limiterAtRest = followChunk (state, 1, x2L, x2R, envelopes, numSamples, limiter, [] (int) {});
    applyGains (envelopes, limiterAtRest, x2L, x2R, outL, outR, numSamples, mono);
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
