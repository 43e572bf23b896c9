// A supersampled drawing surface in panel units: per-pixel shading for the
// materials, JUCE's Graphics for shapes and lettering, and an exact box-filter
// reduction to the final pixels.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

namespace quillfern::artwork
{
struct Rgb
{
    float r = 0.0f, g = 0.0f, b = 0.0f;

    Rgb operator* (float k) const { return { r * k, g * k, b * k }; }
    Rgb operator+ (Rgb o) const { return { r + o.r, g + o.g, b + o.b }; }
};

inline Rgb rgb (int r, int g, int b)
{
    return { static_cast<float> (r) / 255.0f, static_cast<float> (g) / 255.0f, static_cast<float> (b) / 255.0f };
}

inline Rgb mix (Rgb a, Rgb b, float t)
{
    return a * (1.0f - t) + b * t;
}

inline float clamp01 (float v)
{
    return std::clamp (v, 0.0f, 1.0f);
}

inline float smoothstep (float edge0, float edge1, float v)
{
    const float t = clamp01 ((v - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

class Canvas
{
public:
    // Samples per panel pixel along each axis.
    static constexpr int scale = 4;

    Canvas (int widthInPixels, int heightInPixels);

    int getWidth() const { return width; }
    int getHeight() const { return height; }

    // A Graphics context whose coordinates are panel pixels.
    std::unique_ptr<juce::Graphics> createContext();

    // Calls shader (x, y, colour) for every sample whose centre lies in
    // area (panel units) and stores the colour it leaves behind.
    template <typename Shader>
    void shade (juce::Rectangle<float> area, Shader&& shader)
    {
        const auto s = static_cast<float> (scale);
        const int x0 = std::max (0, static_cast<int> (std::floor (area.getX() * s)));
        const int y0 = std::max (0, static_cast<int> (std::floor (area.getY() * s)));
        const int x1 = std::min (samples.getWidth(), static_cast<int> (std::ceil (area.getRight() * s)));
        const int y1 = std::min (samples.getHeight(), static_cast<int> (std::ceil (area.getBottom() * s)));
        const juce::Image::BitmapData data (samples, juce::Image::BitmapData::readWrite);

        for (int j = y0; j < y1; ++j)
        {
            const float y = (static_cast<float> (j) + 0.5f) / s;
            for (int i = x0; i < x1; ++i)
            {
                const float x = (static_cast<float> (i) + 0.5f) / s;
                auto* p = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (i, j));
                Rgb c { p->getRed() / 255.0f, p->getGreen() / 255.0f, p->getBlue() / 255.0f };
                shader (x, y, c);
                p->setARGB (255, toByte (c.r), toByte (c.g), toByte (c.b));
            }
        }
    }

    // The pixels of area at density pixels per panel pixel (a divisor of
    // scale), each the mean of the samples it covers. Density 1 gives the
    // panel pixels, 2 the pictures for screens of twice the resolution.
    juce::Image reduce (juce::Rectangle<int> area, juce::Image::PixelFormat format, int density = 1) const;

    Canvas duplicate() const;

private:
    static juce::uint8 toByte (float v) { return static_cast<juce::uint8> (std::lround (clamp01 (v) * 255.0f)); }

    int width, height;
    juce::Image samples;
};
} // namespace quillfern::artwork
