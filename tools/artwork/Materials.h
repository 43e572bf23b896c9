// The box's surfaces as functions of a point in panel pixels: fabric, walnut,
// brushed plate, anodised strip. Each is seeded and repeatable.
#pragma once

#include "Canvas.h"

namespace quillfern::artwork::materials
{
Rgb fabric (float x, float y);
Rgb walnut (float x, float y, uint32_t seed);
Rgb brushedPlate (float x, float y);
Rgb anodisedStrip (float x, float y);

// The knob cap's machined aluminium at radius r and angle a (radians, 0 = right).
Rgb turnedAluminium (float r, float a);
} // namespace quillfern::artwork::materials
