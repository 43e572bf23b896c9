/*
 * Holds the artwork at 4 x 4 samples per panel pixel and averages them down on request. Drawing
 * through a context and shading write the same samples, so later work lands on top of earlier
 * work, and reduce only reads them.
 */
#include "Canvas.h"

namespace quillfern::artwork
{
Canvas::Canvas (int widthInPixels, int heightInPixels)
    : width (widthInPixels), height (heightInPixels),
      samples (juce::Image::ARGB, widthInPixels * scale, heightInPixels * scale, true, juce::SoftwareImageType())
{
}

std::unique_ptr<juce::Graphics> Canvas::createContext()
{
    auto g = std::make_unique<juce::Graphics> (samples);
    g->addTransform (juce::AffineTransform::scale (static_cast<float> (scale)));
    return g;
}

juce::Image Canvas::reduce (juce::Rectangle<int> area, juce::Image::PixelFormat format, int density) const
{
    // A density must divide scale, or the blocks would not tile the samples: density 2 gives step
    // 2 and count 4.
    jassert (density > 0 && scale % density == 0);
    const int step = scale / density, count = step * step;
    const auto pixels = area * density;
    // Left uncleared because the loops write every pixel.
    juce::Image out (format, pixels.getWidth(), pixels.getHeight(), false, juce::SoftwareImageType());
    const juce::Image::BitmapData src (samples, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dst (out, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < pixels.getHeight(); ++y)
    {
        for (int x = 0; x < pixels.getWidth(); ++x)
        {
            int r = 0, g = 0, b = 0;
            for (int j = 0; j < step; ++j)
            {
                for (int i = 0; i < step; ++i)
                {
                    const auto* p = reinterpret_cast<const juce::PixelARGB*> (
                        src.getPixelPointer ((pixels.getX() + x) * step + i, (pixels.getY() + y) * step + j));
                    r += p->getRed();
                    g += p->getGreen();
                    b += p->getBlue();
                }
            }
            // Adding half the count rounds to nearest: with 16 samples a sum of 24 gives 32 / 16 =
            // 2.
            const auto mean = [count] (int sum) { return static_cast<juce::uint8> ((sum + count / 2) / count); };
            dst.setPixelColour (x, y, juce::Colour (mean (r), mean (g), mean (b)));
        }
    }
    return out;
}

Canvas Canvas::duplicate() const
{
    Canvas copy (*this);
    // Copying a juce::Image shares its pixels, so without this, drawing on the copy would change
    // the original.
    copy.samples = samples.createCopy();
    return copy;
}
} // namespace quillfern::artwork
