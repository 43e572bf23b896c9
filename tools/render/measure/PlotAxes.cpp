/*
 * Chooses the spacing, positions and labels of the ticks on a plot's axes. A step from niceStep
 * goes to ticksBetween for the positions and to decimalsFor for the digits that tickLabel prints.
 * An infinite step yields no ticks.
 */
#include "render/measure/PlotAxes.h"

#include <cmath>
#include <cstdio>

namespace quillfern::render
{

double niceStep (double span, double wanted, std::initializer_list<double> steps)
{
    if (! std::isfinite (span) || ! (wanted > 0.0))
        return std::numeric_limits<double>::infinity();

    for (auto step : steps)
        if (span / step <= wanted)
            return step;

    // Reached when every listed step is too fine. A span of 4700 with 10 wanted gives rough 470
    // and power 100, so 500 is returned.
    const auto rough = span / wanted;
    const auto power = std::pow (10.0, std::floor (std::log10 (rough)));

    for (const auto multiple : { 1.0, 2.0, 5.0 })
        if (multiple * power >= rough)
            return multiple * power;

    return 10.0 * power;
}

std::vector<double> ticksBetween (double low, double high, double step)
{
    std::vector<double> ticks;

    if (! std::isfinite (low) || ! std::isfinite (high) || ! std::isfinite (step) || ! (step > 0.0))
        return ticks;

    // The small tolerance keeps ticks at the ends: 0.3 / 0.1 comes out just below 3 and would
    // otherwise lose its last one.
    const auto first = std::ceil (low / step - 1e-9);
    const auto last = std::floor (high / step + 1e-9);

    if (! (last >= first))
        return ticks;

    const auto count = static_cast<int> (std::min (last - first + 1.0, static_cast<double> (mostTicks)));

    for (int i = 0; i < count; ++i)
        ticks.push_back ((first + i) * step);

    return ticks;
}

int decimalsFor (double step)
{
    auto decimals = 0;

    while (decimals < 6
           && std::abs (step * std::pow (10.0, decimals) - std::round (step * std::pow (10.0, decimals))) > 1e-6)
        ++decimals;

    return decimals;
}

juce::String tickLabel (double value, int decimals, bool plus)
{
    // What would round to zero gets no sign: -0.04 at one decimal reads "0.0".
    if (std::abs (value) < 0.5 * std::pow (10.0, -decimals))
        return juce::String (0.0, decimals);

    const auto sign =
        value < 0 ? juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) : juce::String (plus ? "+" : "");

    if (std::abs (value) >= 1.0e6)
    {
        char text[32];
        std::snprintf (text, sizeof (text), "%.3g", std::abs (value));
        return sign + juce::String (text);
    }

    return sign + juce::String (std::abs (value), decimals);
}

} // namespace quillfern::render
