// Cost of one full repaint of the editor, as the 50 ms poll asks for it,
// against a plain copy of a picture of the same size in the same run: at
// scale 1, at scale 2 as on a high-density screen, where the window is
// 1286 x 806 device pixels drawn from the 2x pictures, and at 150 %, where it
// is 965 x 605 drawn from the 2x pictures resampled once for that scale.
#include "BinaryData.h"
#include "editor/PictureDecoder.h"
#include "editor/QuillfernAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <string>

namespace quillfern::bench
{
namespace
{

    void paintRepeatedly (benchmark::State& state, float scale)
    {
        QuillfernAudioProcessor processor;
        QuillfernAudioProcessorEditor editor (processor);
        editor.timerCallback();
        juce::Image target (juce::Image::ARGB,
                            static_cast<int> (std::ceil (static_cast<float> (editor.getWidth()) * scale)),
                            static_cast<int> (std::ceil (static_cast<float> (editor.getHeight()) * scale)), true);

        for (auto _ : state)
        {
            juce::Graphics g (target);
            g.addTransform (juce::AffineTransform::scale (scale));
            editor.paintEntireComponent (g, false);
            benchmark::DoNotOptimize (target.getPixelData());
        }
        state.counters["paints"] = 1;
    }

    void copyRepeatedly (benchmark::State& state, int width, int height)
    {
        juce::Image source (juce::Image::RGB, width, height, true);
        juce::Image target (juce::Image::ARGB, width, height, true);

        for (auto _ : state)
        {
            juce::Graphics g (target);
            g.drawImageAt (source, 0, 0);
            benchmark::DoNotOptimize (target.getPixelData());
        }
        state.counters["paints"] = 1;
    }

    void Editor_FullPaint (benchmark::State& state)
    {
        paintRepeatedly (state, 1.0f);
    }
    void Editor_ImageCopy (benchmark::State& state)
    {
        copyRepeatedly (state, 643, 403);
    }
    void Editor_FullPaint2x (benchmark::State& state)
    {
        paintRepeatedly (state, 2.0f);
    }
    void Editor_ImageCopy2x (benchmark::State& state)
    {
        copyRepeatedly (state, 1286, 806);
    }
    void Editor_FullPaint150 (benchmark::State& state)
    {
        paintRepeatedly (state, 1.5f);
    }
    void Editor_ImageCopy150 (benchmark::State& state)
    {
        copyRepeatedly (state, 965, 605);
    }

    double residentMegabytes()
    {
        std::ifstream status ("/proc/self/status");
        for (std::string line; std::getline (status, line);)
            if (line.rfind ("VmRSS:", 0) == 0)
                return std::stod (line.substr (6)) / 1024.0;
        return 0.0;
    }

    // What opening one editor and painting it once at a scale (in per cent)
    // adds to the process's resident memory, from a cache holding no
    // pictures. Run each scale in a fresh process for the time to first paint:
    //   quillfern-bench --benchmark_filter='Editor_FirstPaintMemory/200$'
    void Editor_FirstPaintMemory (benchmark::State& state)
    {
        const auto scale = static_cast<float> (state.range (0)) / 100.0f;
        double growth = 0.0;
        for (auto _ : state)
        {
            juce::ImageCache::releaseUnusedImages();
            const auto before = residentMegabytes();
            {
                QuillfernAudioProcessor processor;
                QuillfernAudioProcessorEditor editor (processor);
                editor.timerCallback();
                juce::Image target (juce::Image::ARGB, static_cast<int> (std::ceil (643.0f * scale)),
                                    static_cast<int> (std::ceil (403.0f * scale)), true);
                juce::Graphics g (target);
                g.addTransform (juce::AffineTransform::scale (scale));
                editor.paintEntireComponent (g, false);
                growth = residentMegabytes() - before;
            }
            juce::ImageCache::releaseUnusedImages();
        }
        state.counters["resident_growth_mb"] = growth;
    }

    // One piece of a 2x knob strip (five frames), the most a knob's paint
    // decodes, by the editor's own decoder and by the framework's loader in
    // the same run.
    void Editor_DecodeStripPiece2x (benchmark::State& state)
    {
        for (auto _ : state)
            benchmark::DoNotOptimize (quillfern::pictures::decodePicture (
                BinaryData::depthKnob2x_06_png, static_cast<size_t> (BinaryData::depthKnob2x_06_pngSize)));
    }
    void Editor_DecodeStripPiece2xFramework (benchmark::State& state)
    {
        for (auto _ : state)
            benchmark::DoNotOptimize (juce::ImageFileFormat::loadFrom (
                BinaryData::depthKnob2x_06_png, static_cast<size_t> (BinaryData::depthKnob2x_06_pngSize)));
    }

    BENCHMARK (Editor_DecodeStripPiece2x)->Unit (benchmark::kMillisecond);
    BENCHMARK (Editor_DecodeStripPiece2xFramework)->Unit (benchmark::kMillisecond);
    BENCHMARK (Editor_FullPaint)->Unit (benchmark::kMicrosecond);
    BENCHMARK (Editor_ImageCopy)->Unit (benchmark::kMicrosecond);
    BENCHMARK (Editor_FullPaint2x)->Unit (benchmark::kMicrosecond);
    BENCHMARK (Editor_ImageCopy2x)->Unit (benchmark::kMicrosecond);
    BENCHMARK (Editor_FullPaint150)->Unit (benchmark::kMicrosecond);
    BENCHMARK (Editor_ImageCopy150)->Unit (benchmark::kMicrosecond);
    BENCHMARK (Editor_FirstPaintMemory)
        ->Arg (100)
        ->Arg (125)
        ->Arg (150)
        ->Arg (200)
        ->Iterations (1)
        ->Unit (benchmark::kMillisecond);

} // namespace
} // namespace quillfern::bench
