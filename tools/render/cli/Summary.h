#pragma once

#include "render/process/Renderer.h"

namespace quillfern::render
{

// A level with its unit, to two decimals: "-6.02 dBFS", never "-0.00";
// "-inf dBFS" for silence, "n/a" for a figure that could not be measured.
juce::String formatLevel (double db, const juce::String& unit);

// One of the figures as formatLevel gives it, but "too short" for the
// loudness of a file shorter than one loudness block.
juce::String formatFigure (const SignalFigures& figures, double SignalFigures::*figure, const juce::String& unit);

// "Enable on, Depth 0.300, Snap 0.600" and where they came from.
juce::String settingsText (const RenderReport& report);

// "48000 Hz stereo, 4.000 s"
juce::String formatText (const RenderReport& report);

// "written as 24-bit FLAC with TPDF dither, 0 samples clipped at full scale"
juce::String writtenAsText (const RenderReport& report);

// The lines printed after a render: what was rendered, the figures of input
// and output side by side, and the time it took.
juce::String summaryText (const RenderReport& report);

// The same as a JSON object; a figure that is not a finite number is null.
juce::var summaryJson (const RenderReport& report);

// A time as people read it: "0.07 s", "4.2 s", "38 s", "3 min 12 s".
juce::String formatSeconds (double seconds);

// How a run of several files went.
struct BatchTotals
{
    int rendered = 0;
    juce::StringArray failed; // the inputs, in order
    int skipped = 0;          // left out of a folder's scan
    int stopped = 0;          // stopped by a signal, or never started because of one
    double seconds = 0.0;
};

// "198 rendered, 2 failed, 3 skipped in 1 min 4 s; failed: 'a.wav', 'b.wav'"
juce::String totalsText (const BatchTotals& totals);

// What a run stopped by a signal leaves: "stopped by SIGINT: ...". For a run
// of one file, `output` names its output.
juce::String stoppedText (const juce::String& signalName, const BatchTotals& totals, const juce::File* output);

} // namespace quillfern::render
