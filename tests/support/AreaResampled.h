#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillfern::test
{
// `picture` resampled by `ratio`, each destination pixel the area-weighted mean
// of the source pixels it covers: what an ideal display of the picture at that
// ratio shows. The result is `width` x `height`; its first pixel starts
// `start` device pixels right of and below the picture's top-left corner.
juce::Image areaResampled (const juce::Image& picture, double ratio, juce::Point<double> start, int width, int height);

// What an ideal display at `scale` shows of an editor area drawn from `twice`
// (its picture at 2x): the whole device pixels the area covers, and the
// picture area-resampled onto exactly those pixels.
struct IdealAtScale
{
    juce::Rectangle<int> devicePixels;
    juce::Image picture;
};
IdealAtScale idealAtScale (const juce::Image& twice, juce::Rectangle<int> area, double scale);
} // namespace quillfern::test
