#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <vector>

namespace quillfern::render
{

// Tick spacing giving about `wanted` intervals over `span`: the first of
// `steps` that does, else the next 1, 2 or 5 times a power of ten that does.
// Infinite when the span is not finite.
double niceStep (double span, double wanted, std::initializer_list<double> steps);

// The most ticks an axis is given, whatever its range and step.
constexpr int mostTicks = 60;

// The multiples of `step` from `low` to `high`, at most mostTicks of them:
// counted out rather than stepped to, so that no range, however large or
// odd, keeps the drawing going. Empty when the range or step is not finite.
std::vector<double> ticksBetween (double low, double high, double step);

// Enough decimals to show every tick of this step exactly (at most 6).
int decimalsFor (double step);

// A tick's label, with a minus sign rather than a hyphen as in print, and
// "+" when `plus`; large values in scientific notation ("1e+30").
juce::String tickLabel (double value, int decimals, bool plus);

} // namespace quillfern::render
