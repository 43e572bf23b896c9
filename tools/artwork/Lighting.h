// One light for everything: from the upper left. Shadows fall to the lower
// right with one length and one softness, whatever casts them.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace quillfern::artwork::lighting
{
// Unit vector from a surface toward the light (panel y grows downward).
inline const juce::Point<float> towardLight { -0.6f, -0.8f };
inline const float lightAngle = std::atan2 (-0.8f, -0.6f);

inline const juce::Point<float> shadowOffset { 3.0f, 4.0f };
constexpr float shadowSoftness = 4.5f;
} // namespace quillfern::artwork::lighting
