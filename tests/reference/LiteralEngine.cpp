// A plain, literal transcription of the engine, kept as the reference that
// the optimised engine is measured against. Clarity over speed: it computes
// every coefficient at every call.

#include "reference/LiteralEngine.h"

#include <cmath>

namespace quillfern::reference
{

namespace
{
    // Below this magnitude a sample is measured as silence (-160 dB, which is
    // also 20 * log10 (1e-8), so the floor joins the curve).
    constexpr double silenceFloor = 1e-8;
    constexpr double silenceLevelDb = -160.0;

    constexpr double kneeHalfWidthDb = 1.0;
    constexpr double releaseMs = 70.0;

    constexpr double boostAttackMs = 0.8;
    constexpr double boostLink = 1.0;

    constexpr double limiterAttackMs = 0.01;
    constexpr double limiterThresholdDb = 0.0;
    constexpr double limiterRatio = 1000.0;
    constexpr double limiterLink = 0.7;

    double levelDb (double x) noexcept
    {
        const auto magnitude = std::fabs (x);
        return magnitude < silenceFloor ? silenceLevelDb : 20.0 * std::log10 (magnitude);
    }

    // An attenuation deeper than the current envelope moves with the attack
    // coefficient; an equal or shallower one with the release coefficient.
    double follow (double envelope, double target, double attack, double release) noexcept
    {
        const auto coefficient = envelope > target ? attack : release;
        return (envelope - target) * coefficient + target;
    }

    double gainFromDb (double db) noexcept
    {
        return std::exp ((db / 20.0) * std::log (10.0));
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

void processDynamicsStage (double* state, int k, double a, double b, double* outL, double* outR, double sampleRate,
                           double attackTimeMs, double releaseTimeMs, double threshold, double ratio,
                           double kneeHalfWidth, double link, bool mono) noexcept
{
    const auto attack = smoothingCoefficient (sampleRate, attackTimeMs);
    const auto release = smoothingCoefficient (sampleRate, releaseTimeMs);

    const auto levelL = levelDb (a);
    const auto levelR = levelDb (b);
    const auto gainL = softKneeCurve (levelL, threshold, ratio, kneeHalfWidth) - levelL;
    const auto gainR = softKneeCurve (levelR, threshold, ratio, kneeHalfWidth) - levelR;

    // The linked part follows the deeper of the two gain changes.
    const auto deeper = std::fmin (gainL, gainR);
    const auto targetL = (1.0 - link) * gainL + deeper * link;
    const auto targetR = (1.0 - link) * gainR + deeper * link;

    const auto envelopeL = follow (state[k], targetL, attack, release);
    state[k] = envelopeL;
    const auto envelopeR = follow (state[k + 8], targetR, attack, release);
    state[k + 8] = envelopeR;

    *outL = gainFromDb (envelopeL) * a;

    // The right detector runs in mono too; only its output is not written.
    if (! mono)
        *outR = gainFromDb (envelopeR) * b;
}

void processTransientSample (double* state, double inL, double inR, double* outL, double* outR, double sampleRate,
                             double depth, double snap, bool mono) noexcept
{
    const auto boostThreshold = depth * -36.0;
    const auto boostRatio = (snap * 5.0) * snap + 1.0;

    double y1L = 0.0, y1R = 0.0;
    processDynamicsStage (state, 0, inL, inR, &y1L, &y1R, sampleRate, boostAttackMs, releaseMs, boostThreshold,
                          boostRatio, kneeHalfWidthDb, boostLink, mono);

    // Where the compressor would turn a moment down by g, turn it up by 2 - g.
    double y2L = 0.0, y2R = 0.0;
    processDynamicsStage (state, 1, (inL + inL) - y1L, (inR + inR) - y1R, &y2L, &y2R, sampleRate, limiterAttackMs,
                          releaseMs, limiterThresholdDb, limiterRatio, kneeHalfWidthDb, limiterLink, mono);

    *outL = y2L;
    if (! mono)
        *outR = y2R;
}

} // namespace quillfern::reference
