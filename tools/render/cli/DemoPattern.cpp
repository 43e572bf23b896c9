/*
 * Synthesises a two-bar stereo drum loop by arithmetic alone. A step table is walked voice by
 * voice, and each marked step mixes one decaying hit into a shared buffer through that voice's
 * sample function. One seeded generator runs on through all the noisy hits, so moving, adding or
 * lengthening one changes the noise of those after it. Level is set once at the end, when every
 * overlap has been summed.
 */
#include "render/cli/DemoPattern.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillfern::render
{

namespace
{
    constexpr double beatsPerMinute = 120.0;
    constexpr int stepsPerBeat = 4;
    constexpr int numBars = 2;
    constexpr int stepsPerBar = 16;
    constexpr float peakLevel = 0.5f; // about -6 dBFS
    constexpr juce::int64 noiseSeed = 0x51f7;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    struct HitState
    {
        // The kick's pitch moves, so its phase is summed sample by sample; sin (2 pi f t) with a
        // changing f would bend the pitch wrongly.
        double phase = 0.0;
        float previousNoise = 0.0f;
    };

    float whiteNoise (juce::Random& random)
    {
        return random.nextFloat() * 2.0f - 1.0f;
    }

    // The first difference of white noise tilts it towards the top octaves.
    float brightNoise (HitState& state, juce::Random& random)
    {
        const auto noise = whiteNoise (random);
        const auto bright = noise - state.previousNoise;
        state.previousNoise = noise;
        return bright;
    }

    // A sine whose pitch falls from about 160 Hz to 50 Hz in the first tens of ms.
    float kick (HitState& state, double t, double sampleRate, juce::Random&)
    {
        const auto frequency = 50.0 + 110.0 * std::exp (-t / 0.035);
        const auto value = std::sin (state.phase) * std::exp (-t / 0.16);
        state.phase += twoPi * frequency / sampleRate;
        return static_cast<float> (value);
    }

    float snare (HitState& state, double t, double, juce::Random& random)
    {
        const auto tone = 0.5 * std::sin (twoPi * 190.0 * t) * std::exp (-t / 0.05);
        const auto rattle = 0.45 * brightNoise (state, random) * std::exp (-t / 0.07);
        return static_cast<float> (tone + rattle);
    }

    float hat (HitState& state, double t, double, juce::Random& random)
    {
        return static_cast<float> (0.35 * brightNoise (state, random) * std::exp (-t / 0.015));
    }

    struct Voice
    {
        // One character per sixteenth note over both bars:
        // 'X' a full hit, 'x' a softer one, '.' a rest.
        const char* steps;
        float (*sample) (HitState&, double t, double sampleRate, juce::Random&);
        double seconds;
        float left, right;
    };

    const Voice voices[] = {
        { "X.....x.X.......X.....x.X.x.....", kick, 0.5, 1.0f, 1.0f },
        { "....X.......X.......X.....x.X...", snare, 0.3, 1.0f, 0.9f },
        { "X.x.X.x.X.x.X.x.X.x.X.x.X.x.X.xx", hat, 0.1, 0.6f, 1.0f },
    };

    void addHit (juce::AudioBuffer<float>& pattern, int start, float level, const Voice& voice, double sampleRate,
                 juce::Random& random)
    {
        HitState state;
        // Cut at the buffer's end. At 48 kHz the last hat starts at frame 186000 and needs 4800 of
        // the 6000 frames left.
        const auto length = std::min (juce::roundToInt (voice.seconds * sampleRate), pattern.getNumSamples() - start);

        for (int i = 0; i < length; ++i)
        {
            const auto value = level * voice.sample (state, i / sampleRate, sampleRate, random);
            pattern.addSample (0, start + i, value * voice.left);
            pattern.addSample (1, start + i, value * voice.right);
        }
    }
} // namespace

juce::AudioBuffer<float> makeDemoPattern (double sampleRate)
{
    // 60 / 120 / 4 = 0.125 s, so the 32 steps last 4 s, or 192000 frames at 48 kHz.
    const auto secondsPerStep = 60.0 / beatsPerMinute / stepsPerBeat;
    const auto numSteps = numBars * stepsPerBar;

    juce::AudioBuffer<float> pattern (2, juce::roundToInt (numSteps * secondsPerStep * sampleRate));
    pattern.clear();

    juce::Random random (noiseSeed);

    for (const auto& voice : voices)
    {
        // Steps are read by index up to numSteps, so each string needs exactly 32 characters;
        // jassert checks that in debug builds only.
        jassert (std::strlen (voice.steps) == static_cast<size_t> (numSteps));

        for (int step = 0; step < numSteps; ++step)
        {
            const auto mark = voice.steps[step];

            // Each start is rounded from the step number, not added to the previous start, so
            // rounding errors do not pile up where a step is not a whole number of frames.
            if (mark != '.')
                addHit (pattern, juce::roundToInt (step * secondsPerStep * sampleRate), mark == 'X' ? 1.0f : 0.5f,
                        voice, sampleRate, random);
        }
    }

    const auto peak = pattern.getMagnitude (0, pattern.getNumSamples());

    // One gain for both channels keeps the stereo balance: a peak of 1.25 gives 0.4. A silent
    // buffer is left alone, since it would divide by zero.
    if (peak > 0.0f)
        pattern.applyGain (peakLevel / peak);

    return pattern;
}

} // namespace quillfern::render
