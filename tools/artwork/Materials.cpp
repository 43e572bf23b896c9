#include "Materials.h"

#include "Lighting.h"
#include "Noise.h"

namespace quillfern::artwork::materials
{
namespace
{
    // Per-sample speckle in [-0.5, 0.5): the finest grain of every surface.
    float speckle (float x, float y, uint32_t seed)
    {
        const auto s = static_cast<float> (Canvas::scale);
        return latticeValue (static_cast<int32_t> (x * s), static_cast<int32_t> (y * s), seed) - 0.5f;
    }
} // namespace

Rgb fabric (float x, float y)
{
    // A pebbled height field, embossed by the panel's light.
    const auto height = [] (float px, float py) { return fractalNoise (px / 1.6f, py / 1.6f, 101u, 2); };
    const float h = height (x, y);
    const float relief = height (x + lighting::towardLight.x * 0.4f, y + lighting::towardLight.y * 0.4f)
                         - height (x - lighting::towardLight.x * 0.4f, y - lighting::towardLight.y * 0.4f);
    const float v = 0.085f * (1.0f + 1.6f * relief + 0.3f * (h - 0.5f)) + 0.014f * speckle (x, y, 102u);
    return { v * 1.04f, v, v * 0.96f };
}

Rgb walnut (float x, float y, uint32_t seed)
{
    // Long vertical grain that drifts slowly sideways, with fine fibres and open pores.
    const float drift = 1.4f * std::sin (y * 0.017f + static_cast<float> (seed % 7u))
                        + 9.0f * (fractalNoise (x * 0.03f, y * 0.004f, seed, 2) - 0.5f);
    const float u = x + drift;
    const float figure = 7.0f * fractalNoise (u * 0.06f, y * 0.012f, seed + 1u, 3);
    const float lines = 0.5f + 0.5f * std::sin (u * 2.1f + figure);
    const float fibres = fractalNoise (u * 2.6f, y * 0.035f, seed + 2u, 3);
    const float broad = fractalNoise (u * 0.12f, y * 0.01f, seed + 5u, 2);
    const float pores = smoothstep (0.78f, 0.92f, valueNoise (u * 5.0f, y * 0.3f, seed + 3u));
    const float t =
        clamp01 (0.25f * lines * lines + 0.35f * fibres + 0.45f * broad + 0.05f * speckle (x, y, seed + 4u));
    const Rgb dark = rgb (46, 29, 19), light = rgb (122, 82, 52);
    return mix (dark, light, t) * (1.0f - 0.3f * pores);
}

Rgb brushedPlate (float x, float y)
{
    // Lighter toward the top and the light; long horizontal brush streaks.
    const float fall = 1.035f - 0.075f * clamp01 ((y - 88.0f) / 304.0f) + 0.02f * (1.0f - x / 643.0f);
    const float streaks =
        0.55f * valueNoise (x * 0.011f, y * 1.1f, 201u) + 0.45f * valueNoise (x * 0.043f, y * 2.7f, 202u) - 0.5f;
    const float v = fall + 0.05f * streaks + 0.014f * speckle (x, y, 203u);
    return rgb (218, 215, 207) * v;
}

Rgb anodisedStrip (float x, float y)
{
    const float t = clamp01 ((y - 11.0f) / 77.0f);
    const float satin = 1.16f - 0.3f * t + 0.06f * std::exp (-((t - 0.18f) * (t - 0.18f)) / 0.01f);
    const float streaks = valueNoise (x * 0.015f, y * 1.4f, 301u) - 0.5f;
    const float v = satin + 0.05f * streaks + 0.03f * speckle (x, y, 302u);
    return rgb (22, 72, 82) * v;
}

Rgb turnedAluminium (float r, float a)
{
    // Concentric tool marks, and the two bright lobes that circular
    // brushing throws along the direction of the light.
    const float rings = 0.6f * valueNoise (r * 3.1f, 0.5f, 401u) + 0.4f * valueNoise (r * 9.3f, 4.5f, 402u) - 0.5f;
    const float along = std::cos (a - lighting::lightAngle);
    const float lobes = std::pow (std::abs (along), 10.0f) * (0.75f + 0.25f * (along > 0.0f ? 1.0f : 0.4f));
    const float v = 0.80f + 0.07f * along + 0.16f * lobes * (1.0f + 2.5f * rings) + 0.07f * rings;
    return rgb (205, 206, 209) * v;
}
} // namespace quillfern::artwork::materials
