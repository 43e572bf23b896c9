// The optimised engine against the literal reference, over long varied
// material and every corner of the parameters, on each instruction set its
// vector maths can pick: the two must agree to 1e-12.
#include "engine/InputCleaning.h"
#include "engine/TransientEngine.h"
#include "reference/LiteralEngine.h"
#include "support/ScopedInstructionSet.h"
#include "support/VariedMaterial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfenv>
#include <limits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using quillfern::test::Frame;
using quillfern::test::variedMaterial;

constexpr double tolerance = 1e-12;

// Runs the material through both engines, the optimised one in host-like
// blocks of varying length; returns the largest difference.
template <typename Parameters>
double maximumDifference (const std::vector<Frame>& material, double sampleRate, bool mono, Parameters parameters)
{
    const auto n = material.size();
    std::vector<double> left (n), right (n), depths (n), snaps (n);
    for (size_t i = 0; i < n; ++i)
    {
        left[i] = material[i].left;
        right[i] = mono ? material[i].left : material[i].right;
        std::tie (depths[i], snaps[i]) = parameters (i);
    }

    quillfern::TransientEngine engine;
    double optimised[quillfern::engineStateSize] = {};
    auto outL = left, outR = right;
    for (size_t start = 0, length = 1; start < n; start += length, length = (length * 7 + 3) % 301)
    {
        length = std::min (std::max<size_t> (length, 1), n - start);
        engine.processBlock (optimised, left.data() + start, right.data() + start, outL.data() + start,
                             outR.data() + start, static_cast<int> (length), sampleRate, depths.data() + start,
                             snaps.data() + start, mono);
    }

    double literal[quillfern::engineStateSize] = {};
    double worst = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        double rL = 0.0, rR = 0.0;
        quillfern::reference::processTransientSample (literal, left[i], right[i], &rL, &rR, sampleRate, depths[i],
                                                      snaps[i], mono);
        worst = std::max ({ worst, std::abs (outL[i] - rL), mono ? 0.0 : std::abs (outR[i] - rR) });
        if (! (worst <= tolerance))
            return worst; // NaN included
    }

    for (int k = 0; k < quillfern::engineStateSize; ++k)
        worst = std::max (worst, std::abs (optimised[k] - literal[k]) * 1e-3); // envelopes in dB
    return worst;
}

class EngineEquivalence : public quillfern::test::OnEachInstructionSet
{
};

TEST_P (EngineEquivalence, MatchesTheReferenceOnAGridOfSettings)
{
    const double grid[] = { 0.0, 0.001, 0.25, 0.5, 0.75, 1.0 };
    double worst = 0.0;

    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto material = variedMaterial (sampleRate, 1);
        for (const auto depth : grid)
            for (const auto snap : grid)
                for (const auto mono : { false, true })
                {
                    const auto d = maximumDifference (material, sampleRate, mono,
                                                      [&] (size_t) {
                                                          return std::pair { depth, snap };
                                                      });
                    ASSERT_LE (d, tolerance) << sampleRate << " Hz, depth " << depth << ", snap " << snap;
                    worst = std::max (worst, d);
                }
    }
    std::printf ("largest difference to the reference (%s): %.3g\n",
                 quillfern::vectormath::nameOf (quillfern::vectormath::activeInstructionSet()), worst);
}

TEST_P (EngineEquivalence, MatchesTheReferenceWithRandomAndAutomatedSettings)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    const auto material = variedMaterial (48000.0, 2);

    for (int trial = 0; trial < 12; ++trial)
    {
        const auto depth = static_cast<double> (static_cast<float> (unit (random)));
        const auto snap = static_cast<double> (static_cast<float> (unit (random)));
        EXPECT_LE (maximumDifference (material, 48000.0, trial % 2 == 1,
                                      [&] (size_t) {
                                          return std::pair { depth, snap };
                                      }),
                   tolerance);
    }

    // Depth and Snap moving at every sample, as under automation.
    const auto automated = [] (size_t i)
    {
        const auto t = static_cast<double> (i);
        return std::pair { 0.5 + 0.5 * std::sin (t * 0.001), 0.5 + 0.5 * std::cos (t * 0.0007) };
    };
    EXPECT_LE (maximumDifference (material, 48000.0, false, automated), tolerance);
    EXPECT_LE (maximumDifference (material, 48000.0, true, automated), tolerance);
}

// Depth and Snap held for stretches of 1 to 200 frames, each moving on its
// own: the engine takes a faster way through a run where both hold still, so
// steps at any frame of a run, brief excursions that come back to the value
// they left, and a move of one parameter alone must all land where they fall.
TEST_P (EngineEquivalence, MatchesTheReferenceWhenSettingsHoldAndStep)
{
    const auto material = variedMaterial (48000.0, 4);
    std::mt19937 random (13);
    std::uniform_int_distribution<int> stretch (1, 200);
    const double depthValues[] = { 0.3, 0.9 }, snapValues[] = { 0.6, 1.0 };

    std::vector<std::pair<double, double>> settings (material.size());
    for (size_t i = 0, nextDepth = 0, nextSnap = 0, d = 0, s = 0; i < settings.size(); ++i)
    {
        if (i == nextDepth)
            d ^= 1, nextDepth += (size_t) stretch (random);
        if (i == nextSnap)
            s ^= 1, nextSnap += (size_t) stretch (random);
        settings[i] = { depthValues[d], snapValues[s] };
    }

    for (const auto mono : { false, true })
        EXPECT_LE (maximumDifference (material, 48000.0, mono, [&] (size_t i) { return settings[i]; }), tolerance)
            << (mono ? "mono" : "stereo");
}

// Runs where Depth and Snap move go frame by frame, runs where they hold go
// many frames at a time; both ways must give the same bits, so that a move
// of a knob changes nothing but the settings.
TEST_P (EngineEquivalence, MovingAndSteadySettingsGiveTheSameBits)
{
    const auto material = variedMaterial (48000.0, 5);
    const auto n = material.size();
    std::vector<double> left (n), right (n), depths (n), snaps (n);
    for (size_t i = 0; i < n; ++i)
    {
        left[i] = material[i].left;
        right[i] = material[i].right;
        depths[i] = i % 2 == 0 ? 0.3 : 0.8;
        snaps[i] = i % 3 == 0 ? 0.6 : 1.0;
    }

    // Settings that move at every frame, in blocks...
    quillfern::TransientEngine engine;
    double moving[quillfern::engineStateSize] = {};
    auto outL = left, outR = right;
    for (size_t start = 0; start < n; start += 256)
    {
        const auto length = static_cast<int> (std::min<size_t> (256, n - start));
        engine.processBlock (moving, left.data() + start, right.data() + start, outL.data() + start,
                             outR.data() + start, length, 48000.0, depths.data() + start, snaps.data() + start, false);
    }

    // ...and the same, one steady frame at a time.
    double steady[quillfern::engineStateSize] = {};
    for (size_t i = 0; i < n; ++i)
    {
        double l = 0.0, r = 0.0;
        quillfern::processTransientSample (steady, left[i], right[i], &l, &r, 48000.0, depths[i], snaps[i], false);
        ASSERT_EQ (outL[i], l) << "frame " << i;
        ASSERT_EQ (outR[i], r) << "frame " << i;
    }
}

// The state block is the caller's: from envelopes above 0 dB (which the
// engine itself never leaves), under it, or one of each, into silence, quiet
// signal and hits, the engine still follows the reference.
TEST_P (EngineEquivalence, MatchesTheReferenceFromAnyStartingState)
{
    auto material = std::vector<Frame> (3000, Frame { 0.0, 0.0 });
    for (size_t i = 1000; i < material.size(); ++i)
        material[i] = { 0.01 * std::sin (i * 0.05), (i / 300) % 2 ? 0.9 * std::sin (i * 0.03) : 0.0 };
    const double starts[][4] = { { 6.0, 3.0, 6.0, 3.0 }, { 1e-3, -2.0, -4.0, 1e-300 }, { -12.0, -0.5, -12.0, 0.0 } };

    for (const auto& start : starts)
        for (const auto mono : { false, true })
        {
            double optimised[quillfern::engineStateSize] = {}, literal[quillfern::engineStateSize] = {};
            for (auto* state : { optimised, literal })
                std::tie (state[0], state[1], state[8], state[9]) =
                    std::tuple { start[0], start[1], start[2], start[3] };

            const auto n = material.size();
            std::vector<double> left (n), right (n), depths (n, 0.3), snaps (n, 0.6);
            for (size_t i = 0; i < n; ++i)
                std::tie (left[i], right[i]) =
                    std::pair { material[i].left, mono ? material[i].left : material[i].right };
            auto outL = left, outR = right;
            quillfern::TransientEngine engine;
            for (size_t first = 0; first < n; first += 256)
            {
                const auto length = static_cast<int> (std::min<size_t> (256, n - first));
                engine.processBlock (optimised, left.data() + first, right.data() + first, outL.data() + first,
                                     outR.data() + first, length, 48000.0, depths.data() + first, snaps.data() + first,
                                     mono);
            }
            for (size_t i = 0; i < n; ++i)
            {
                double rL = 0.0, rR = 0.0;
                quillfern::reference::processTransientSample (literal, left[i], right[i], &rL, &rR, 48000.0, 0.3, 0.6,
                                                              mono);
                ASSERT_NEAR (outL[i], rL, tolerance) << "from " << start[0] << " dB, frame " << i;
                if (! mono)
                {
                    ASSERT_NEAR (outR[i], rR, tolerance) << "from " << start[0] << " dB, frame " << i;
                }
            }
            for (const auto k : { 0, 1, 8, 9 })
                EXPECT_NEAR (optimised[k], literal[k], tolerance * 1e3) << "from " << start[0] << " dB, element " << k;
        }
}

TEST_P (EngineEquivalence, FreeFunctionsMatchTheReference)
{
    double optimised[quillfern::engineStateSize] = {};
    double literal[quillfern::engineStateSize] = {};
    for (const auto& frame : variedMaterial (44100.0, 3))
    {
        double o[2] = {}, r[2] = {};
        quillfern::processDynamicsStage (optimised, 1, frame.left, frame.right, o, o + 1, 44100.0, 0.01, 70.0, 0.0,
                                         1000.0, 1.0, 0.7, false);
        quillfern::reference::processDynamicsStage (literal, 1, frame.left, frame.right, r, r + 1, 44100.0, 0.01, 70.0,
                                                    0.0, 1000.0, 1.0, 0.7, false);
        ASSERT_NEAR (o[0], r[0], tolerance);
        ASSERT_NEAR (o[1], r[1], tolerance);
    }
}

// What hosts that unmask floating-point exceptions would trap on: the
// engine raises no invalid operation, division by zero or overflow on any
// material the processor hands it (silence after hits, a silent channel
// beside a signal, values under the silence floor, full scale and far past
// it), nor at a sample rate of 0.
TEST_P (EngineEquivalence, RaisesNoFloatingPointException)
{
    auto material = variedMaterial (48000.0, 6);
    for (size_t i = 0; i < 4096; ++i) // a sine beside a silent channel, then the largest values a float holds
        material.push_back (i < 2048 ? Frame { 0.5 * std::sin (i * 0.05), 0.0 } : Frame { 3.0e38, -3.0e38 });
    const auto n = material.size();
    std::vector<double> left (n), right (n), depths (n, 0.0), snaps (n, 0.0);
    for (size_t i = 0; i < n; ++i)
        std::tie (left[i], right[i]) = std::pair { material[i].left, material[i].right };

    constexpr auto trapping = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
    for (const auto sampleRate : { 48000.0, 0.0 })
        for (const auto mono : { false, true })
            for (const auto setting : { 0.0, 1.0 })
            {
                std::fill (depths.begin(), depths.end(), setting);
                std::fill (snaps.begin(), snaps.end(), setting);
                quillfern::TransientEngine engine;
                double state[quillfern::engineStateSize] = {};
                auto outL = left, outR = right;
                std::feclearexcept (FE_ALL_EXCEPT);
                for (size_t start = 0; start < n; start += 512)
                {
                    const auto length = static_cast<int> (std::min<size_t> (512, n - start));
                    engine.processBlock (state, left.data() + start, right.data() + start, outL.data() + start,
                                         outR.data() + start, length, sampleRate, depths.data() + start,
                                         snaps.data() + start, mono);
                }
                const auto raised = std::fetestexcept (trapping);
                EXPECT_EQ (raised & FE_INVALID, 0) << sampleRate << " Hz, mono " << mono << ", setting " << setting;
                EXPECT_EQ (raised & FE_DIVBYZERO, 0) << sampleRate << " Hz, mono " << mono << ", setting " << setting;
                EXPECT_EQ (raised & FE_OVERFLOW, 0) << sampleRate << " Hz, mono " << mono << ", setting " << setting;
            }
}

// The processor's way in: the engine cleaning its input as it reads it, with
// Depth and Snap given once for a run that holds them or per frame, gives
// the bits that cleaning the run beforehand and giving every frame's
// settings gives, whether the samples pass the rule, sit at its edges or
// fall to it.
TEST_P (EngineEquivalence, CleaningOnTheWayInGivesTheBitsOfCleaningBeforehand)
{
    constexpr auto floatLargest = static_cast<double> (std::numeric_limits<float>::max());
    constexpr auto inf = std::numeric_limits<double>::infinity();
    const double edges[] = { 1e-8,
                             std::nextafter (1e-8, 0.0),
                             -1e-8,
                             5e-9,
                             1e-300,
                             std::numeric_limits<double>::denorm_min(),
                             -0.0,
                             floatLargest,
                             -floatLargest,
                             std::nextafter (floatLargest, inf),
                             1e300,
                             -std::numeric_limits<double>::max(),
                             inf,
                             -inf,
                             std::numeric_limits<double>::quiet_NaN() };
    auto material = variedMaterial (48000.0, 8);
    for (size_t i = 0; i < material.size(); i += 37)
    {
        material[i].left = edges[(i / 37) % std::size (edges)];
        if (i % 3 == 0)
            material[i].right = edges[(i / 111 + 5) % std::size (edges)];
    }
    const auto n = material.size();

    // Depth and Snap: steady, then moving at every frame, then in steps.
    std::vector<double> depths (n), snaps (n);
    for (size_t i = 0; i < n; ++i)
    {
        const auto part = 3 * i / n;
        depths[i] = part == 0 ? 0.3 : part == 1 ? 0.5 + 0.5 * std::sin (i * 0.001) : (i / 90) % 2 ? 0.1 : 0.7;
        snaps[i] = part == 0 ? 0.6 : part == 1 ? 0.5 + 0.5 * std::cos (i * 0.0007) : (i / 50) % 2 ? 1.0 : 0.4;
    }

    for (const auto mono : { false, true })
    {
        std::vector<double> left (n), right (n), cleanL (n), cleanR (n);
        for (size_t i = 0; i < n; ++i)
        {
            left[i] = material[i].left;
            right[i] = mono ? material[i].left : material[i].right;
            cleanL[i] = quillfern::cleanedSample (left[i]);
            cleanR[i] = quillfern::cleanedSample (right[i]);
        }

        quillfern::TransientEngine plain, cleaning;
        double plainState[quillfern::engineStateSize] = {}, cleaningState[quillfern::engineStateSize] = {};
        auto wantL = cleanL, wantR = cleanR, gotL = left, gotR = right; // in place, as the processor runs it
        for (size_t start = 0, length = 1; start < n; start += length, length = (length * 7 + 3) % 700)
        {
            length = std::min (std::max<size_t> (length, 1), n - start);
            const auto frames = static_cast<int> (length);
            plain.processBlock (plainState, wantL.data() + start, wantR.data() + start, wantL.data() + start,
                                wantR.data() + start, frames, 48000.0, depths.data() + start, snaps.data() + start,
                                mono);

            quillfern::RunOptions options;
            options.mono = mono;
            options.cleanInputs = true;
            options.parametersHeld =
                std::all_of (depths.begin() + (long) start, depths.begin() + (long) (start + length),
                             [&] (double d) { return d == depths[start]; })
                && std::all_of (snaps.begin() + (long) start, snaps.begin() + (long) (start + length),
                                [&] (double s) { return s == snaps[start]; })
                && (start / length) % 2 == 0; // held runs given both ways
            cleaning.processBlock (cleaningState, gotL.data() + start, gotR.data() + start, gotL.data() + start,
                                   gotR.data() + start, frames, 48000.0, depths.data() + start, snaps.data() + start,
                                   options);
        }

        const auto where = std::string (mono ? "mono" : "stereo");
        for (size_t i = 0; i < n; ++i)
        {
            ASSERT_EQ (std::memcmp (&wantL[i], &gotL[i], sizeof (double)), 0) << where << " frame " << i;
            if (! mono)
            {
                ASSERT_EQ (std::memcmp (&wantR[i], &gotR[i], sizeof (double)), 0) << where << " frame " << i;
            }
        }
        EXPECT_EQ (std::memcmp (plainState, cleaningState, sizeof plainState), 0) << where;
    }
}

QUILLFERN_ON_EACH_INSTRUCTION_SET (EngineEquivalence);

// Two machines render the same bytes: every instruction set this processor
// has gives the engine's output and state bit for bit as SSE2 does, over the
// reference material with steady and automated settings, in stereo and mono.
TEST (EngineAcrossSets, EverySetGivesTheSameBits)
{
    const auto material = variedMaterial (44100.0, 7);
    const auto n = material.size();
    std::vector<double> left (n), right (n), depths (n), snaps (n);
    for (size_t i = 0; i < n; ++i)
    {
        left[i] = material[i].left;
        right[i] = material[i].right;
        depths[i] = i < n / 2 ? 0.3 : 0.5 + 0.5 * std::sin (i * 0.001);
        snaps[i] = i < n / 2 ? 0.6 : 0.5 + 0.5 * std::cos (i * 0.0007);
    }

    const auto render = [&] (quillfern::vectormath::InstructionSet set, bool mono)
    {
        quillfern::test::ScopedInstructionSet scope (set);
        std::vector<double> out (2 * n + quillfern::engineStateSize);
        quillfern::TransientEngine engine;
        double state[quillfern::engineStateSize] = {};
        for (size_t start = 0, length = 1; start < n; start += length, length = (length * 5 + 11) % 700)
        {
            length = std::min (std::max<size_t> (length, 1), n - start);
            engine.processBlock (state, left.data() + start, right.data() + start, out.data() + start,
                                 out.data() + n + start, static_cast<int> (length), 44100.0, depths.data() + start,
                                 snaps.data() + start, mono);
        }
        std::copy (state, state + quillfern::engineStateSize, out.begin() + (long) (2 * n));
        return out;
    };

    std::string compared = "sse2";
    for (const auto set : quillfern::test::allInstructionSets)
    {
        if (set == quillfern::vectormath::InstructionSet::sse2)
            continue;
        if (! quillfern::vectormath::isSupported (set))
        {
            std::printf ("not compared: this processor has no %s\n", quillfern::vectormath::nameOf (set));
            continue;
        }
        compared += std::string (", ") + quillfern::vectormath::nameOf (set);
        for (const auto mono : { false, true })
        {
            const auto want = render (quillfern::vectormath::InstructionSet::sse2, mono);
            const auto got = render (set, mono);
            ASSERT_EQ (std::memcmp (want.data(), got.data(), want.size() * sizeof (double)), 0)
                << quillfern::vectormath::nameOf (set) << (mono ? " mono" : " stereo");
        }
    }
    std::printf ("the same bits on: %s\n", compared.c_str());
    if (compared == "sse2")
        GTEST_SKIP() << "this processor has only SSE2: nothing to compare it with";
}

} // namespace
