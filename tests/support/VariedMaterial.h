#pragma once

// The engine tests' reference material: long, varied, and the same on every
// run and platform (the generator and distribution are fixed by seed).

#include <cmath>
#include <random>
#include <vector>

namespace quillfern::test
{

struct Frame
{
    double left, right;
};

// Drums, sines swept in level through both knees, full-scale squares,
// silence, near-silence and full-scale noise, one after another.
inline std::vector<Frame> variedMaterial (double sampleRate, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    std::vector<Frame> out;
    const auto n = static_cast<int> (sampleRate / 10);

    for (int i = 0; i < 3 * n; ++i) // drum hits
    {
        const auto t = (i % n) / sampleRate;
        const auto hit = std::exp (-t * 30.0) * (0.7 * std::sin (6.283 * 60.0 * t) + 0.3 * noise (random));
        out.push_back ({ hit, 0.8 * hit + 0.05 * noise (random) });
    }
    for (int i = 0; i < 4 * n; ++i) // -60 dB to +3 dB and back, through both knees
    {
        const auto position = static_cast<double> (i) / (4 * n);
        const auto db = -60.0 + 63.0 * (1.0 - std::abs (2.0 * position - 1.0));
        const auto x = std::pow (10.0, db / 20.0) * std::sin (i * 0.07);
        out.push_back ({ x, -0.5 * x });
    }
    for (int i = 0; i < n; ++i) // full-scale squares
        out.push_back ({ (i / 37) % 2 ? 1.0 : -1.0, (i / 53) % 2 ? 1.0 : -1.0 });
    for (int i = 0; i < n; ++i) // silence, then near-silence
        out.push_back (i < n / 2 ? Frame { 0.0, 0.0 } : Frame { 1e-9 * noise (random), 2e-8 * noise (random) });
    for (int i = 0; i < n; ++i)
        out.push_back ({ noise (random), noise (random) });
    return out;
}

} // namespace quillfern::test
