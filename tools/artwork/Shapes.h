// Signed distances (negative inside, in panel pixels) for the box's parts, and
// what the light does at their edges.
#pragma once

#include "Canvas.h"
#include "Lighting.h"

namespace quillfern::artwork::shapes
{
inline float roundedBox (float x, float y, juce::Rectangle<float> box, float radius)
{
    const auto c = box.getCentre();
    const float qx = std::abs (x - c.x) - (box.getWidth() * 0.5f - radius);
    const float qy = std::abs (y - c.y) - (box.getHeight() * 0.5f - radius);
    const float outside = std::hypot (std::max (qx, 0.0f), std::max (qy, 0.0f));
    return outside + std::min (std::max (qx, qy), 0.0f) - radius;
}

inline float disc (float x, float y, juce::Point<float> centre, float radius)
{
    return std::hypot (x - centre.x, y - centre.y) - radius;
}

// Share of a sample covered by the inside of a distance field (one-sample ramp).
inline float coverage (float distance)
{
    return clamp01 (0.5f - distance * static_cast<float> (Canvas::scale));
}

// How much of the light a raised shape's shadow takes away at a point,
// given the distance function of the shape.
template <typename Distance>
float shadowAt (float x, float y, Distance&& distance)
{
    const float d = distance (x - lighting::shadowOffset.x, y - lighting::shadowOffset.y);
    return 1.0f - smoothstep (-lighting::shadowSoftness, lighting::shadowSoftness, d);
}

// Light on a rounded edge of width w at a point inside a shape: positive
// where the edge faces the light, negative where it faces away.
template <typename Distance>
float bevelAt (float x, float y, float width, Distance&& distance)
{
    const float d = distance (x, y);
    if (d < -width)
        return 0.0f;
    constexpr float e = 0.25f;
    const float gx = distance (x + e, y) - distance (x - e, y);
    const float gy = distance (x, y + e) - distance (x, y - e);
    const float len = std::hypot (gx, gy);
    if (len <= 0.0f)
        return 0.0f;
    const float facing = (gx * lighting::towardLight.x + gy * lighting::towardLight.y) / len;
    return facing * (1.0f - clamp01 (-d / width));
}
} // namespace quillfern::artwork::shapes
