/*
 * Synthesises repeatable input for the benchmarks, as one vector of samples per channel: a steady
 * drum pattern, and a short tone followed by zeros.
 */
#include "BenchmarkSignals.h"

#include <cmath>
#include <random>

namespace quillfern::bench
{

std::vector<std::vector<float>> drumLoop (int numChannels, int numSamples)
{
    // The fixed seed gives the same noise on every run, so timings compare like with like.
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<std::vector<float>> out ((size_t) numChannels, std::vector<float> ((size_t) numSamples));
    const auto beat = static_cast<int> (sampleRate / 4); // sixteenths at 60 bpm... a hit every 250 ms

    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = static_cast<float> (i % beat) / static_cast<float> (sampleRate);
        const auto kick = std::exp (-t * 18.0f) * std::sin (6.2831853f * (50.0f + 120.0f * std::exp (-t * 40.0f)) * t);
        // Odd beats get the louder noise burst, 0.5 against 0.1. The noise is drawn once per
        // frame, outside the channel loop, so channels differ only in its level.
        const auto snap = ((i / beat) % 2 == 1 ? 0.5f : 0.1f) * std::exp (-t * 35.0f) * noise (random);
        for (int c = 0; c < numChannels; ++c)
            out[(size_t) c][(size_t) i] = 0.7f * kick + snap * (c == 0 ? 1.0f : 0.8f);
    }
    return out;
}

std::vector<std::vector<float>> hitThenNearSilence (int numChannels, int numSamples)
{
    std::vector<std::vector<float>> out ((size_t) numChannels, std::vector<float> ((size_t) numSamples, 0.0f));
    // A tenth of a second of sine; the samples after it keep their initial 0.0.
    const auto hitLength = static_cast<int> (sampleRate / 10);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < std::min (hitLength, numSamples); ++i)
            out[(size_t) c][(size_t) i] = std::sin (static_cast<float> (i) * 0.05f);
    return out;
}

} // namespace quillfern::bench
