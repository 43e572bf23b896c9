#pragma once

#include "render/measure/PlotRecorder.h"

#include <juce_graphics/juce_graphics.h>

namespace quillfern::render
{

struct RenderReport;

// How many columns the overview of a render is reduced to: one per pixel of
// its waveform panels.
int plotColumnsFor (int numChannels);

// The picture of a render: input and output waveforms over each other for
// each channel, the two stages' gain changes over time, a full-resolution
// view of the strongest attack, and the measured figures, with the settings
// in the title.
juce::Image drawPlot (const PlotData& data, const RenderReport& report);

} // namespace quillfern::render
