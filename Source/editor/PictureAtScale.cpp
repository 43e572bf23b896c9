#include "editor/PictureAtScale.h"

PictureAtScale::PictureAtScale (juce::Graphics& g, const PictureResource& resource)
{
    if (g.getInternalContext().getPhysicalPixelScaleFactor() > 1.0f)
    {
        image = juce::ImageCache::getFromMemory (resource.png2x, resource.png2xSize);
        density = 2;
    }
    else
    {
        image = juce::ImageCache::getFromMemory (resource.png, resource.pngSize);
    }
}

void PictureAtScale::drawAt (juce::Graphics& g, int x, int y) const
{
    if (density == 1)
        g.drawImageAt (image, x, y);
    else
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / static_cast<float> (density))
                                           .translated (static_cast<float> (x), static_cast<float> (y)));
}

void PictureAtScale::draw (juce::Graphics& g, int x, int y, int width, int height, int sourceX, int sourceY) const
{
    g.drawImage (image, x, y, width, height, sourceX * density, sourceY * density, width * density, height * density,
                 false);
}
