/*
 * Walks two pictures in step and keeps the worst single-channel gap, so one bad pixel is not
 * averaged away.
 */
#include "support/PictureDifference.h"

#include <algorithm>
#include <cstdlib>

namespace quillfern::test
{

int maxDifference (const juce::Image& image, juce::Rectangle<int> area, const juce::Image& expected)
{
    const juce::Image::BitmapData actualPixels (image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData expectedPixels (expected, juce::Image::BitmapData::readOnly);
    int worst = 0;
    // Only the area sets the bounds: it must lie inside the image, and expected must be at least
    // its size.
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto a = actualPixels.getPixelColour (area.getX() + x, area.getY() + y);
            const auto e = expectedPixels.getPixelColour (x, y);
            // The 8-bit channels subtract as int, so 10 against 250 gives 240; alpha is not
            // compared.
            worst = std::max ({ worst, std::abs (a.getRed() - e.getRed()), std::abs (a.getGreen() - e.getGreen()),
                                std::abs (a.getBlue() - e.getBlue()) });
        }
    return worst;
}

} // namespace quillfern::test
