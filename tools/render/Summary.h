#pragma once

#include "Renderer.h"

namespace quillfern::render
{

// A level with its unit, to two decimals: "-6.02 dBFS"; "-inf dBFS" for
// silence, "n/a" for a figure that could not be measured.
juce::String formatLevel (double db, const juce::String& unit);

// "Enable on, Depth 0.300, Snap 0.600" and where they came from.
juce::String settingsText (const RenderReport& report);

// "48000 Hz stereo, 4.000 s"
juce::String formatText (const RenderReport& report);

// The lines printed after a render: what was rendered, the figures of input
// and output side by side, and the time it took.
juce::String summaryText (const RenderReport& report);

// The same as a JSON object; a figure that is not a finite number is null.
juce::var summaryJson (const RenderReport& report);

} // namespace quillfern::render
