#pragma once

#include <juce_graphics/juce_graphics.h>

// A picture compiled in at two densities: one pixel per editor pixel, and two
// for screens scaled above 100 %, drawn from the same panel.
struct PictureResource
{
    const char* png;
    int pngSize;
    const char* png2x;
    int png2xSize;
};

// The decoded picture one paint draws from: the 2x one where the context puts
// more than one device pixel on an editor pixel, the 1x one otherwise. Both
// come from the framework's image cache, so a 2x picture is decoded only once
// a paint needs it and is shared and released like the 1x ones. Sizes and
// places are in editor pixels whichever density is drawn.
class PictureAtScale
{
public:
    PictureAtScale (juce::Graphics& g, const PictureResource& resource);

    // 0 for a picture that does not decode.
    int getHeight() const noexcept { return image.getHeight() / density; }

    void drawAt (juce::Graphics& g, int x, int y) const;

    // Draws the picture's area (sourceX, sourceY, width, height) at (x, y),
    // one picture pixel of 1x on one editor pixel.
    void draw (juce::Graphics& g, int x, int y, int width, int height, int sourceX, int sourceY) const;

private:
    juce::Image image;
    int density = 1;
};
