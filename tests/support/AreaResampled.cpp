/*
 * Resamples a picture by covered area and finds the whole device pixels that an area fills at a
 * given scale. The weights for columns and rows are worked out separately and multiplied for each
 * pixel pair. idealAtScale picks the pixel rectangle first, then passes areaResampled the distance
 * from the area's corner to the first whole pixel.
 */
#include "support/AreaResampled.h"

#include <cmath>
#include <utility>
#include <vector>

namespace quillfern::test
{
juce::Image areaResampled (const juce::Image& picture, double ratio, juce::Point<double> start, int width, int height)
{
    // For each destination column or row, the source pixels it covers and their weights.
    const auto taps = [&] (double offset, int size)
    {
        std::vector<std::vector<std::pair<int, double>>> result (static_cast<size_t> (size));
        for (int i = 0; i < size; ++i)
        {
            // Destination pixel i spans 1 / ratio source pixels. At ratio 0.75 and offset 0, pixel
            // 0 covers 0 to 1.333: source pixel 0 gets weight 0.75 and pixel 1 gets 0.333 * 0.75 =
            // 0.25. The factor `ratio` makes the weights add up to 1.
            const double from = (offset + i) / ratio, to = (offset + i + 1) / ratio;
            for (int k = static_cast<int> (std::floor (from)); k < static_cast<int> (std::ceil (to)); ++k)
            {
                const double overlap = std::min (to, k + 1.0) - std::max (from, static_cast<double> (k));
                result[static_cast<size_t> (i)].emplace_back (k, overlap * ratio);
            }
        }
        return result;
    };
    const auto columns = taps (start.x, width), rows = taps (start.y, height);

    juce::Image out (juce::Image::ARGB, width, height, false);
    const juce::Image::BitmapData src (picture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dst (out, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            double r = 0.0, g = 0.0, b = 0.0;
            for (const auto& [sy, wy] : rows[static_cast<size_t> (y)])
                for (const auto& [sx, wx] : columns[static_cast<size_t> (x)])
                {
                    // Coordinates are not clamped, so the requested span must lie inside the
                    // picture.
                    const auto c = src.getPixelColour (sx, sy);
                    r += wx * wy * c.getRed();
                    g += wx * wy * c.getGreen();
                    b += wx * wy * c.getBlue();
                }
            const auto level = [] (double v)
            { return static_cast<juce::uint8> (juce::jlimit (0.0, 255.0, std::round (v))); };
            dst.setPixelColour (x, y, juce::Colour (level (r), level (g), level (b)));
        }
    return out;
}

IdealAtScale idealAtScale (const juce::Image& twice, juce::Rectangle<int> area, double scale)
{
    const auto corner = area.toDouble() * scale;
    // Rounding inwards keeps only fully covered pixels: 6.25 to 18.75 gives first 7 and width 18 -
    // 7 = 11. The tolerance absorbs floating-point error: 50 * 1.1 comes out just above 55 and
    // would otherwise round up to 56.
    const juce::Point<int> first (static_cast<int> (std::ceil (corner.getX() - 1.0e-9)),
                                  static_cast<int> (std::ceil (corner.getY() - 1.0e-9)));
    const auto width = static_cast<int> (std::floor (corner.getRight() + 1.0e-9)) - first.x;
    const auto height = static_cast<int> (std::floor (corner.getBottom() + 1.0e-9)) - first.y;
    return { { first.x, first.y, width, height },
             areaResampled (twice, scale / 2.0, first.toDouble() - corner.getPosition(), width, height) };
}
} // namespace quillfern::test
