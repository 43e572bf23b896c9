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

// Whether a paint at `scale` (device pixels per editor pixel) draws from the
// 2x pictures: any scale above 1.
bool drawsFrom2x (float scale);

// The decoded picture one paint draws from: the 1x one at scale 1, the 2x one
// at scale 2, each copied pixel for pixel. At any other scale (125 %, 150 %,
// 175 % ...) the area drawn is the 2x picture resampled once for that scale
// and that place on the device grid, then kept, so painting stays a copy.
// Decoded and resampled pictures all live in the framework's image cache:
// made when a paint first needs them, shared by every editor of the process
// and released with the cache's unused images. Sizes and places are in
// editor pixels whichever density is drawn.
class PictureAtScale
{
public:
    // `origin` is the painted component's top-left in the editor, in editor
    // pixels: at a scale that is not whole it decides where the device grid
    // falls under the picture.
    PictureAtScale (juce::Graphics& g, const PictureResource& resource, juce::Point<int> origin = {});

    // 0 for a picture that does not decode.
    int getHeight() const noexcept { return image.getHeight() / density; }

    void drawAt (juce::Graphics& g, int x, int y) const;

    // Draws the picture's area (sourceX, sourceY, width, height) at (x, y),
    // one picture pixel of 1x on one editor pixel.
    void draw (juce::Graphics& g, int x, int y, int width, int height, int sourceX, int sourceY) const;

private:
    void drawResampled (juce::Graphics& g, int x, int y, juce::Rectangle<int> area) const;

    juce::Image image;
    int density = 1;
    float scale = 1.0f;
    bool resampled = false;
    juce::Point<int> origin;
    const char* key = nullptr;
};
