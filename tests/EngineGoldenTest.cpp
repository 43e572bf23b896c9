// The engine's output pinned bit for bit: digests of every output sample and
// of the final state over the reference material, for a table of settings,
// block lengths and layouts, the same on every instruction set. A faster
// engine must sound exactly as this one did; a change meant to alter the
// sound records new digests here, on purpose.
#include "engine/TransientEngine.h"
#include "support/BitDigest.h"
#include "support/ScopedInstructionSet.h"
#include "support/VariedMaterial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using namespace quillfern;

// How Depth and Snap move. The moving ones use exact arithmetic only, so
// that the settings themselves are the same bits from any C library.
enum class Motion
{
    steady,      // depth and snap as given
    everyFrame,  // triangle sweeps of both, a new value at every frame
    holdAndStep, // two values each, held for stretches of 1 to 90 frames
};

// What the right input carries.
enum class Right
{
    own,     // the material's right channel
    mono,    // the left again, processed as mono
    negZero, // -0 throughout: one silent channel, and the sign of zero
};

struct GoldenCase
{
    const char* name;
    double sampleRate;
    Right right;
    Motion motion;
    double depth, snap;
    int blockLength; // 0: lengths that vary from 1 to 300 frames
    bool inPlace;    // outputs written over the inputs, as the processor does
    std::uint64_t digest;
};

std::pair<double, double> settingsAt (const GoldenCase& c, std::size_t i)
{
    const auto triangle = [i] (std::size_t period)
    {
        const auto phase = static_cast<double> (i % period) / static_cast<double> (period / 2);
        return phase <= 1.0 ? phase : 2.0 - phase;
    };
    switch (c.motion)
    {
    case Motion::everyFrame:
        return { triangle (4000), triangle (2600) };
    case Motion::holdAndStep:
        return { (i * 7 / 90 + i / 13) % 2 ? 0.9 : 0.3, (i / 41 + i * i / 7000) % 2 ? 1.0 : 0.6 };
    case Motion::steady:
        break;
    }
    return { c.depth, c.snap };
}

// Runs the case's material through the engine and digests what it wrote:
// both outputs (the left alone in mono), then the state block.
std::uint64_t digestOf (const GoldenCase& c)
{
    const auto material = test::variedMaterial (c.sampleRate, 7);
    const auto n = material.size();
    const auto mono = c.right == Right::mono;
    std::vector<double> left (n), right (n), depths (n), snaps (n);
    // In single precision, as hosts mostly deliver it: the material's last
    // bits come from the C library's sine and exponential, which differ
    // between systems, and would move the digests with them.
    const auto single = [] (double x) { return static_cast<double> (static_cast<float> (x)); };
    for (std::size_t i = 0; i < n; ++i)
    {
        left[i] = single (material[i].left);
        right[i] = mono ? left[i] : (c.right == Right::own ? single (material[i].right) : -0.0);
        std::tie (depths[i], snaps[i]) = settingsAt (c, i);
    }

    auto outL = c.inPlace ? std::vector<double> {} : std::vector<double> (n);
    auto outR = outL;
    auto* toL = c.inPlace ? left.data() : outL.data();
    auto* toR = c.inPlace ? right.data() : outR.data();

    TransientEngine engine;
    double state[engineStateSize] = {};
    for (std::size_t start = 0, length = 1; start < n; start += length)
    {
        length = c.blockLength > 0 ? static_cast<std::size_t> (c.blockLength) : (length * 7 + 3) % 301;
        length = std::min (std::max<std::size_t> (length, 1), n - start);
        engine.processBlock (state, left.data() + start, right.data() + start, toL + start, toR + start,
                             static_cast<int> (length), c.sampleRate, depths.data() + start, snaps.data() + start,
                             mono);
    }

    test::BitDigest digest;
    digest.add (toL, n);
    if (! mono)
        digest.add (toR, n);
    digest.add (state, engineStateSize);
    return digest.value;
}

// Recorded from the engine as it was before its speed work began.
const GoldenCase goldenCases[] = {
    { "corner 0 0, 44.1 kHz", 44100.0, Right::own, Motion::steady, 0.0, 0.0, 0, true, 0x4a5a4aab7057bbd4u },
    { "corner 1 1, 44.1 kHz", 44100.0, Right::own, Motion::steady, 1.0, 1.0, 0, true, 0xd47820fa25c4379bu },
    { "corner 0 1, 48 kHz", 48000.0, Right::own, Motion::steady, 0.0, 1.0, 0, true, 0x7fad19d23800ba84u },
    { "corner 1 0, 48 kHz", 48000.0, Right::own, Motion::steady, 1.0, 0.0, 0, true, 0x888ec9f90880f2f0u },
    { "defaults, 96 kHz", 96000.0, Right::own, Motion::steady, 0.3f, 0.6f, 0, true, 0xac5fba0cc1e07f71u },
    { "defaults, 48 kHz, 512", 48000.0, Right::own, Motion::steady, 0.3f, 0.6f, 512, true, 0xbac5d161aba79c67u },
    { "near zero, 48 kHz, 63", 48000.0, Right::own, Motion::steady, 0.001, 0.25, 63, false, 0xaa5ee95ea63099dbu },
    { "mono corner 1 1, 96 kHz", 96000.0, Right::mono, Motion::steady, 1.0, 1.0, 0, true, 0x85f23321e78ef7c1u },
    { "mono corner 0 0, 44.1 kHz", 44100.0, Right::mono, Motion::steady, 0.0, 0.0, 0, true, 0x7857eca092ebdef9u },
    { "mono defaults, 48 kHz, 65", 48000.0, Right::mono, Motion::steady, 0.3f, 0.6f, 65, false, 0x71a471b7bfc8a01cu },
    { "every frame, 48 kHz", 48000.0, Right::own, Motion::everyFrame, 0.0, 0.0, 0, true, 0xbb28b5fe6beaed46u },
    { "every frame, 96 kHz, 1", 96000.0, Right::own, Motion::everyFrame, 0.0, 0.0, 1, true, 0xf3bd608dd16a3e7eu },
    { "every frame, 44.1 kHz, 257", 44100.0, Right::own, Motion::everyFrame, 0.0, 0.0, 257, false,
      0x15106ce8c53ab402u },
    { "mono every frame, 48 kHz", 48000.0, Right::mono, Motion::everyFrame, 0.0, 0.0, 0, true, 0xe4252a5115a95da2u },
    { "right silent, 48 kHz", 48000.0, Right::negZero, Motion::steady, 0.5, 0.5, 0, true, 0xda00f45d54a2a2edu },
    { "right silent every frame, 44.1 kHz", 44100.0, Right::negZero, Motion::everyFrame, 0.0, 0.0, 0, false,
      0x1460d104206206cfu },
    { "hold and step, 48 kHz", 48000.0, Right::own, Motion::holdAndStep, 0.0, 0.0, 0, true, 0xeb34cc6bc81a6528u },
    { "mono hold and step, 44.1 kHz, 127", 44100.0, Right::mono, Motion::holdAndStep, 0.0, 0.0, 127, true,
      0xcbfbdfbf509b63e8u },
};

class EngineGolden : public test::OnEachInstructionSet
{
};

TEST_P (EngineGolden, OutputAndStateMatchTheRecordedDigests)
{
    for (const auto& c : goldenCases)
    {
        const auto digest = digestOf (c);
        EXPECT_EQ (digest, c.digest) << c.name << ": 0x" << std::hex << digest;
    }
}

// The one-frame entry points, which share the engine's inner steps: stage 1
// alone (fully linked) and stage 2 alone, then both stages frame by frame.
TEST_P (EngineGolden, FrameByFrameFunctionsMatchTheRecordedDigests)
{
    double boost[engineStateSize] = {}, limiter[engineStateSize] = {}, both[engineStateSize] = {};
    test::BitDigest digest;
    for (auto frame : test::variedMaterial (48000.0, 8))
    {
        frame = { static_cast<float> (frame.left), static_cast<float> (frame.right) }; // as above
        double out[6] = {};
        processDynamicsStage (boost, 0, frame.left, frame.right, out, out + 1, 48000.0, 0.8, 70.0, -20.0, 4.0, 1.0, 1.0,
                              false);
        processDynamicsStage (limiter, 1, frame.left, frame.right, out + 2, out + 3, 48000.0, 0.01, 70.0, 0.0, 1000.0,
                              1.0, 0.7, false);
        processTransientSample (both, frame.left, frame.right, out + 4, out + 5, 48000.0, 0.7, 0.9, false);
        digest.add (out, 6);
    }
    digest.add (boost, engineStateSize);
    digest.add (limiter, engineStateSize);
    digest.add (both, engineStateSize);
    EXPECT_EQ (digest.value, 0x8ef08682144ed805u) << "0x" << std::hex << digest.value;
}

QUILLFERN_ON_EACH_INSTRUCTION_SET (EngineGolden);

} // namespace
