// Cost of one full repaint of the editor, as the 50 ms poll asks for it,
// against a plain copy of a picture of the same size in the same run.
#include "editor/QuillfernAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

namespace quillfern::bench
{
namespace
{

void Editor_FullPaint (benchmark::State& state)
{
    QuillfernAudioProcessor processor;
    QuillfernAudioProcessorEditor editor (processor);
    editor.timerCallback();
    juce::Image target (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (target);
        editor.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (target.getPixelData());
    }
    state.counters["paints"] = 1;
}

void Editor_ImageCopy (benchmark::State& state)
{
    juce::Image source (juce::Image::RGB, 643, 403, true);
    juce::Image target (juce::Image::ARGB, 643, 403, true);

    for (auto _ : state)
    {
        juce::Graphics g (target);
        g.drawImageAt (source, 0, 0);
        benchmark::DoNotOptimize (target.getPixelData());
    }
    state.counters["paints"] = 1;
}

BENCHMARK (Editor_FullPaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (Editor_ImageCopy)->Unit (benchmark::kMicrosecond);

} // namespace
} // namespace quillfern::bench
