#include "render/measure/GainTrace.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillfern::render
{

namespace
{
    // As the processor treats its input: near-silence and non-finite values
    // become 0.
    double sanitised (double x) noexcept
    {
        const auto magnitude = std::fabs (x);
        return (magnitude >= 1e-8 && magnitude <= std::numeric_limits<double>::max()) ? x : 0.0;
    }

    // Stage 1 turns a moment up by 2 - g where the compressor would turn it
    // down to g (its envelope, in dB).
    float raiseFromEnvelope (double envelopeDb) noexcept
    {
        return static_cast<float> (20.0 * std::log10 (2.0 - std::pow (10.0, envelopeDb / 20.0)));
    }
} // namespace

GainTrace::GainTrace (double rate, int numChannels, bool isEnabled, double depthValue, double snapValue)
    : sampleRate (rate), depth (depthValue), snap (snapValue), mono (numChannels < 2), enabled (isEnabled)
{
}

void GainTrace::process (juce::AudioBuffer<float>& audio, StageGains* gains) noexcept
{
    const auto numSamples = audio.getNumSamples();

    if (! enabled)
    {
        std::fill (gains, gains + numSamples, StageGains { 0.0f, 0.0f });
        return;
    }

    auto* left = audio.getWritePointer (0);
    auto* right = mono ? left : audio.getWritePointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto inL = sanitised (left[i]);
        const auto inR = mono ? inL : sanitised (right[i]);
        double outL = 0.0, outR = 0.0;
        engine.processBlock (state, &inL, &inR, &outL, &outR, 1, sampleRate, &depth, &snap, mono);

        left[i] = static_cast<float> (outL);

        if (! mono)
            right[i] = static_cast<float> (outR);

        // Element k holds stage k's left envelope, k + 8 its right one.
        const auto boostEnvelope = mono ? state[0] : std::min (state[0], state[8]);
        const auto limiterEnvelope = mono ? state[1] : std::min (state[1], state[9]);
        gains[i] = { raiseFromEnvelope (boostEnvelope), static_cast<float> (limiterEnvelope) };
    }
}

} // namespace quillfern::render
