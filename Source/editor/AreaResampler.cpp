#include "editor/AreaResampler.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// For each device pixel along one axis, the picture pixels it covers and
// their weights (the covered length in device pixels).
struct Taps
{
    std::vector<int> first;      // index into `weights` of each device pixel's first tap
    std::vector<int> firstPixel; // the picture pixel of that tap
    std::vector<int> count;      // how many taps
    std::vector<float> weights;
};

Taps tapsFor (int pictureLength, double ratio, double phase)
{
    Taps taps;
    const auto deviceLength = static_cast<int> (std::ceil (phase + pictureLength * ratio - 1.0e-9));
    for (int i = 0; i < deviceLength; ++i)
    {
        const double from = std::max (0.0, (i - phase) / ratio);
        const double to = std::min (static_cast<double> (pictureLength), (i + 1 - phase) / ratio);
        const auto start = static_cast<int> (std::floor (from));
        taps.first.push_back (static_cast<int> (taps.weights.size()));
        taps.firstPixel.push_back (start);
        int n = 0;
        for (int k = start; k < pictureLength && k < to; ++k, ++n)
            taps.weights.push_back (
                static_cast<float> ((std::min (to, k + 1.0) - std::max (from, static_cast<double> (k))) * ratio));
        taps.count.push_back (n);
    }
    return taps;
}
} // namespace

juce::Image resampleArea (const juce::Image& picture, juce::Rectangle<int> area, double ratio,
                          juce::Point<double> phase)
{
    area = area.getIntersection (picture.getBounds());
    if (area.isEmpty() || ! (ratio > 0.0) || ! picture.isValid())
        return {};

    const auto columns = tapsFor (area.getWidth(), ratio, phase.x);
    const auto rows = tapsFor (area.getHeight(), ratio, phase.y);
    const auto width = static_cast<int> (columns.count.size());
    const auto height = static_cast<int> (rows.count.size());

    // ARGB pixels are premultiplied, so the channels average independently;
    // RGB pixels share the first three bytes' order and are opaque.
    auto shared = picture; // the same pixels: reading needs a non-const handle
    const juce::Image::BitmapData source (shared, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                          juce::Image::BitmapData::readOnly);
    const bool opaque = picture.getFormat() != juce::Image::ARGB;

    // Across first, one picture row at a time, into device columns.
    std::vector<float> across (static_cast<size_t> (width) * static_cast<size_t> (area.getHeight()) * 4);
    for (int y = 0; y < area.getHeight(); ++y)
    {
        const auto* line = source.getLinePointer (y);
        auto* out = &across[static_cast<size_t> (y) * static_cast<size_t> (width) * 4];
        for (int x = 0; x < width; ++x, out += 4)
        {
            float sum[4] = {};
            for (int t = 0; t < columns.count[static_cast<size_t> (x)]; ++t)
            {
                const auto w = columns.weights[static_cast<size_t> (columns.first[static_cast<size_t> (x)] + t)];
                const auto* p = line + (columns.firstPixel[static_cast<size_t> (x)] + t) * source.pixelStride;
                sum[0] += w * p[0];
                sum[1] += w * p[1];
                sum[2] += w * p[2];
                sum[3] += w * (opaque ? 255.0f : p[3]);
            }
            std::copy (sum, sum + 4, out);
        }
    }

    juce::Image result (juce::Image::ARGB, width, height, true);
    const juce::Image::BitmapData target (result, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        auto* out = target.getLinePointer (y);
        for (int x = 0; x < width; ++x, out += target.pixelStride)
        {
            float sum[4] = {};
            for (int t = 0; t < rows.count[static_cast<size_t> (y)]; ++t)
            {
                const auto w = rows.weights[static_cast<size_t> (rows.first[static_cast<size_t> (y)] + t)];
                const auto* p = &across[(static_cast<size_t> (rows.firstPixel[static_cast<size_t> (y)] + t)
                                             * static_cast<size_t> (width)
                                         + static_cast<size_t> (x))
                                        * 4];
                for (int c = 0; c < 4; ++c)
                    sum[c] += w * p[c];
            }
            // Premultiplied colour never exceeds its alpha.
            const auto alpha = std::clamp (std::round (sum[3]), 0.0f, 255.0f);
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<juce::uint8> (std::clamp (std::round (sum[c]), 0.0f, alpha));
            out[3] = static_cast<juce::uint8> (alpha);
        }
    }
    return result;
}
