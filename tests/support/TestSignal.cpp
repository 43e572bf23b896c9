/*
 * Synthesises repeatable noisy tone bursts from a seed, with all channels drawing in turn from one
 * generator.
 */
#include "support/TestSignal.h"

#include <cmath>
#include <random>

namespace quillfern::test
{

std::vector<std::vector<float>> testSignal (int numChannels, int numSamples, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<std::vector<float>> channels ((size_t) numChannels, std::vector<float> ((size_t) numSamples));

    for (int c = 0; c < numChannels; ++c)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto sinceHit = i % 2400;
            // A burst starts every 2400 samples and shrinks by a factor of e every 300, so just
            // before the next one it is near 0.9 * e^-8, about 0.0003.
            const auto hit = 0.9f * std::exp (-static_cast<float> (sinceHit) / 300.0f);
            const auto tone = std::sin (static_cast<float> (i) * (0.03f + 0.01f * static_cast<float> (c)));
            channels[(size_t) c][(size_t) i] = hit * (0.6f * tone + 0.4f * noise (random)) + 0.01f * noise (random);
        }
    }
    return channels;
}

} // namespace quillfern::test
