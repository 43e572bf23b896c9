// Seeded, repeatable noise for the panel's textures. Everything here is a pure
// function of its arguments, so a regenerated picture has the same bytes.
#pragma once

#include <cmath>
#include <cstdint>

namespace quillfern::artwork
{
// Integer hash of a lattice point (a variant of the "lowbias32" mixer).
inline uint32_t hashPoint (int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h = seed ^ 0x9e3779b9u;
    h ^= static_cast<uint32_t> (x) * 0x85ebca6bu;
    h = (h ^ (h >> 16)) * 0x7feb352du;
    h ^= static_cast<uint32_t> (y) * 0xc2b2ae35u;
    h = (h ^ (h >> 15)) * 0x846ca68bu;
    return h ^ (h >> 16);
}

// A lattice value in [0, 1).
inline float latticeValue (int32_t x, int32_t y, uint32_t seed)
{
    return static_cast<float> (hashPoint (x, y, seed) >> 8) * (1.0f / 16777216.0f);
}

// Smooth value noise in [0, 1): one unit of x or y is one lattice cell.
inline float valueNoise (float x, float y, uint32_t seed)
{
    const float fx = std::floor (x), fy = std::floor (y);
    const auto ix = static_cast<int32_t> (fx), iy = static_cast<int32_t> (fy);
    const float tx = x - fx, ty = y - fy;
    const float sx = tx * tx * (3.0f - 2.0f * tx), sy = ty * ty * (3.0f - 2.0f * ty);
    const float a = latticeValue (ix, iy, seed), b = latticeValue (ix + 1, iy, seed);
    const float c = latticeValue (ix, iy + 1, seed), d = latticeValue (ix + 1, iy + 1, seed);
    const float top = a + (b - a) * sx, bottom = c + (d - c) * sx;
    return top + (bottom - top) * sy;
}

// Octaves of value noise, each twice as fine and half as strong; in [0, 1).
inline float fractalNoise (float x, float y, uint32_t seed, int octaves)
{
    float sum = 0.0f, weight = 1.0f, total = 0.0f;
    for (int i = 0; i < octaves; ++i)
    {
        sum += weight * valueNoise (x, y, seed + static_cast<uint32_t> (i) * 1013u);
        total += weight;
        weight *= 0.5f;
        x *= 2.0f;
        y *= 2.0f;
    }
    return sum / total;
}
} // namespace quillfern::artwork
