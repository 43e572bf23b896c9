#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillfern::test
{

// The largest difference of any colour channel between `area` of `image` and
// the whole of `expected` placed at the area's origin.
int maxDifference (const juce::Image& image, juce::Rectangle<int> area, const juce::Image& expected);

} // namespace quillfern::test
