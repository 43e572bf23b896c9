#pragma once

#include <juce_graphics/juce_graphics.h>

// A picture area as an ideal display shows it at `ratio` device pixels per
// picture pixel: each device pixel is the area-weighted mean of the picture
// pixels it covers, so fine lines and lettering keep their weight instead of
// stepping as nearest-neighbour sampling makes them. `phase` (0 to 1 on each
// axis) is where the picture's top-left corner falls inside the first device
// pixel; device pixels the picture covers only in part get that part's
// coverage as alpha, so the result blits 1:1 onto the device grid.
juce::Image resampleArea (const juce::Image& picture, juce::Rectangle<int> area, double ratio,
                          juce::Point<double> phase);
