// The engine's worked values: coefficients, the static curve, and the
// response to constant inputs, from a cleared state.
#include "engine/TransientEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
using namespace quillfern;

// The parameters as the processor passes them: single-precision values widened.
const double defaultDepth = static_cast<double> (0.3f);
const double defaultSnap = static_cast<double> (0.6f);

using State = std::array<double, engineStateSize>;

struct CoefficientCase
{
    double sampleRate, boostAttack, release, limiterAttack;
};

TEST (TransientEngine, CoefficientsMatchWorkedValues)
{
    const CoefficientCase cases[] = {
        { 44100.0, 0.8776283778925316, 0.998509317489715, 2.9164370560188993e-05 },
        { 48000.0, 0.8869857990181916, 0.998630352459652, 6.812920690579622e-05 },
        { 96000.0, 0.9417992349849259, 0.9993149415773047, 0.00825404185268019 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        EXPECT_NEAR (smoothingCoefficient (c.sampleRate, 0.8), c.boostAttack, 1e-15);
        EXPECT_NEAR (smoothingCoefficient (c.sampleRate, 70.0), c.release, 1e-15);
        EXPECT_NEAR (smoothingCoefficient (c.sampleRate, 0.01), c.limiterAttack, 1e-17);
    }

    EXPECT_EQ (smoothingCoefficient (0.0, 0.8), 0.0);
}

TEST (TransientEngine, SoftKneeCurveMatchesWorkedValues)
{
    const std::pair<double, double> cases[] = {
        { -20.0, -20.0 },
        { -11.8, -11.8 }, // exactly at T - W: unchanged
        { -10.8, -10.960714285714285 },
        { -9.8, -10.442857142857143 }, // exactly at T + W: knee meets the ratio line
        { -6.0, -9.085714285714285 },
        { 0.0, -6.942857142857141 },
    };

    for (const auto& [in, out] : cases)
        EXPECT_NEAR (softKneeCurve (in, -10.8, 2.8, 1.0), out, 1e-12) << in;

    // Both ends of the knee join the straight pieces without a step.
    EXPECT_NEAR (softKneeCurve (-9.8, -10.8, 2.8, 1.0), (-9.8 + 10.8) / 2.8 - 10.8, 1e-12);
    EXPECT_EQ (softKneeCurve (-11.8, -10.8, 2.8, 1.0), -11.8);
}

// Feeds a constant to the engine and returns the outputs (left, right).
std::vector<std::pair<double, double>> run (State& state, double value, int samples, bool mono,
                                            double sampleRate = 44100.0, double depth = defaultDepth,
                                            double snap = defaultSnap)
{
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < samples; ++i)
    {
        double l = 0.0, r = -1.0;
        processTransientSample (state.data(), value, value, &l, mono ? &l : &r, sampleRate, depth, snap, mono);
        out.emplace_back (l, r);
    }
    return out;
}

TEST (TransientEngine, StereoConstantHalfScaleFollowsWorkedSequence)
{
    State state {};
    const auto out = run (state, 0.5, 1, false);

    EXPECT_NEAR (out[0].first, 0.5211815944, 1e-10);
    EXPECT_NEAR (out[0].second, 0.5211815944, 1e-10);
    EXPECT_NEAR (state[0], -0.3759833638, 1e-10);
    EXPECT_NEAR (state[8], -0.3759833638, 1e-10);
    EXPECT_EQ (state[1], 0.0);
    EXPECT_EQ (state[9], 0.0);

    const double next[] = { 0.5390305410, 0.5541462335, 0.5670032537, 0.5779811001 };
    for (const auto expected : next)
    {
        const auto o = run (state, 0.5, 1, false)[0];
        EXPECT_NEAR (o.first, expected, 1e-10);
        EXPECT_EQ (o.first, o.second);
    }

    const auto settled = run (state, 0.5, 44100 * 2, false).back();
    EXPECT_NEAR (settled.first, 0.6489682397, 1e-10);
    EXPECT_NEAR (state[0], -3.0724718474, 1e-10);
    EXPECT_EQ (state[1], 0.0);

    for (const auto unused : { 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15 })
        EXPECT_EQ (state[(size_t) unused], 0.0) << unused;
}

TEST (TransientEngine, MonoSettlesLowerBecauseTheRightDetectorSeesTwiceTheInput)
{
    State state {};
    double left = 0.0, right = 42.0;

    for (int i = 0; i < 44100 * 2; ++i)
        processTransientSample (state.data(), 0.5, 0.5, &left, &right, 44100.0, defaultDepth, defaultSnap, true);

    EXPECT_NEAR (left, 0.6360367255, 1e-10);
    EXPECT_EQ (right, 42.0); // the right output is never written in mono
    EXPECT_NEAR (state[1], -0.174825, 1e-6);
    EXPECT_NEAR (state[9], -0.24975, 1e-6);
}

TEST (TransientEngine, LimiterHoldsNearFullScaleInputJustAboveZeroDb)
{
    State state {};
    const auto settled = run (state, 0.9, 44100 * 2, false).back();
    EXPECT_NEAR (settled.first, 1.0003, 1e-4);
    EXPECT_GT (settled.first, 1.0);
}

TEST (TransientEngine, QuietStereoSignalPassesBitForBit)
{
    // At or below both T - 1 dB (stage 1) and -1 dBFS (stage 2): no gain change.
    State state {};
    const double level = 0.2; // -14 dBFS, below -11.8 dB
    for (int i = 0; i < 1000; ++i)
    {
        const auto x = (i % 2 == 0 ? level : -level) * (i % 7) / 6.0;
        double l = 0.0, r = 0.0;
        processTransientSample (state.data(), x, -x, &l, &r, 48000.0, defaultDepth, defaultSnap, false);
        ASSERT_EQ (l, x);
        ASSERT_EQ (r, -x);
    }
}

TEST (TransientEngine, SnapZeroLeavesOnlyTheLimiter)
{
    // Ratio 1: stage 1 changes nothing, so the output is stage 2 on the input.
    State engine {}, limiterOnly {};
    for (int i = 0; i < 4800; ++i)
    {
        const auto x = 0.95 * std::sin (i * 0.05);
        double l = 0.0, r = 0.0, expectedL = 0.0, expectedR = 0.0;
        processTransientSample (engine.data(), x, x, &l, &r, 48000.0, 1.0, 0.0, false);
        processDynamicsStage (limiterOnly.data(), 1, x, x, &expectedL, &expectedR, 48000.0, 0.01, 70.0, 0.0, 1000.0,
                              1.0, 0.7, false);
        ASSERT_NEAR (l, expectedL, 1e-12) << i;
        ASSERT_NEAR (r, expectedR, 1e-12) << i;
    }
}

TEST (TransientEngine, EnvelopeAttacksDeeperTargetsAndReleasesOtherwise)
{
    const auto fs = 48000.0;
    const auto attack = smoothingCoefficient (fs, 0.8);
    const auto release = smoothingCoefficient (fs, 70.0);
    const auto T = -10.8, R = 2.8;
    const auto level = 20.0 * std::log10 (0.5);
    const auto target = softKneeCurve (level, T, R, 1.0) - level;

    // A start exactly at the target moves nowhere with either coefficient, so
    // the decision at equality is tried a hair's breadth to each side of it,
    // where the two coefficients end 1e-10 dB apart.
    struct Case
    {
        double start;
        double coefficient;
    };
    const Case cases[] = {
        { 0.0, attack },            // deeper target: attack
        { target + 1e-9, attack },  // just deeper than the envelope: attack
        { target - 1e-9, release }, // just shallower: release
        { target - 2.0, release }   // shallower target: release
    };

    for (const auto& c : cases)
    {
        State state {};
        state[0] = state[8] = c.start;
        double l = 0.0, r = 0.0;
        processDynamicsStage (state.data(), 0, 0.5, 0.5, &l, &r, fs, 0.8, 70.0, T, R, 1.0, 1.0, false);
        EXPECT_NEAR (state[0], c.coefficient * (c.start - target) + target, 1e-13) << c.start - target;
        EXPECT_EQ (state[0], state[8]);
    }
}

TEST (TransientEngine, SilenceAfterSignalReleasesStageOneWithZeroOutput)
{
    State state {};
    run (state, 0.5, 4410, false);
    const auto envelopeBefore = state[0];
    ASSERT_LT (envelopeBefore, -1.0);

    const auto out = run (state, 0.0, 3087, false); // 70 ms at 44.1 kHz
    for (const auto& o : out)
        ASSERT_EQ (o.first, 0.0);

    // After the release time 1 % of the distance to 0 dB is left.
    EXPECT_NEAR (state[0] / envelopeBefore, 0.01, 1e-3);
}

} // namespace
