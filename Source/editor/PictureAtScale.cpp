/*
 * Picks the 1x or 2x picture for the scale of the graphics context and draws it so that its pixels
 * meet device pixels. The constructor settles the picture, its density and whether resampling is
 * needed; drawAt and draw follow that choice. At scales 1 and 2 the cached picture is drawn
 * directly; at others drawResampled looks for a copy made for the same area, scale and grid
 * position, and makes and caches one if there is none.
 */
#include "editor/PictureAtScale.h"

#include "editor/AreaResampler.h"
#include "editor/PictureDecoder.h"

#include <cmath>
#include <cstring>

namespace
{
bool near (float scale, float whole)
{
    // 1.0005 counts as 1 and 1.25 does not, so a scale off by a rounding error still gets the
    // direct copy.
    return std::abs (scale - whole) < 1.0e-3f;
}

// One cache entry per picture, area, scale and place on the device grid.
juce::int64 cacheKey (const char* picture, juce::Rectangle<int> area, float scale, juce::Point<double> phase)
{
    // Fractions are kept in steps of 1/65536: a scale of 1.5 becomes 98304. Integers of one type
    // leave no padding, whose stray bytes would change the hash.
    const juce::int64 values[] = { static_cast<juce::int64> (reinterpret_cast<juce::pointer_sized_int> (picture)),
                                   area.getX(),
                                   area.getY(),
                                   area.getWidth(),
                                   area.getHeight(),
                                   juce::roundToInt (scale * 65536.0f),
                                   juce::roundToInt (phase.x * 65536.0),
                                   juce::roundToInt (phase.y * 65536.0) };
    juce::uint64 hash = 14695981039346656037ull; // FNV-1a
    unsigned char bytes[sizeof (values)];
    std::memcpy (bytes, values, sizeof (values));
    for (const auto b : bytes)
        hash = (hash ^ b) * 1099511628211ull;
    return static_cast<juce::int64> (hash & 0x7fffffffffffffffull);
}
} // namespace

bool drawsFrom2x (float scale)
{
    return scale > 1.0f && ! near (scale, 1.0f);
}

PictureAtScale::PictureAtScale (juce::Graphics& g, const PictureResource& resource, juce::Point<int> originInEditor)
    : scale (g.getInternalContext().getPhysicalPixelScaleFactor()), origin (originInEditor)
{
    if (drawsFrom2x (scale))
    {
        image = quillfern::pictures::cachedPicture (resource.png2x, resource.png2xSize);
        density = 2;
        key = resource.png2x;
    }
    else
    {
        image = quillfern::pictures::cachedPicture (resource.png, resource.pngSize);
        key = resource.png;
    }
    // Scale 2 copies the 2x picture as it is, 1.5 resamples it, and 0.75 resamples the 1x picture.
    resampled = ! near (scale, static_cast<float> (density));
}

void PictureAtScale::drawAt (juce::Graphics& g, int x, int y) const
{
    if (resampled)
        drawResampled (g, x, y, image.getBounds());
    else if (density == 1)
        g.drawImageAt (image, x, y);
    else
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / static_cast<float> (density))
                                           .translated (static_cast<float> (x), static_cast<float> (y)));
}

void PictureAtScale::draw (juce::Graphics& g, int x, int y, int width, int height, int sourceX, int sourceY) const
{
    if (resampled)
        drawResampled (g, x, y, juce::Rectangle<int> (sourceX, sourceY, width, height) * density);
    else
        g.drawImage (image, x, y, width, height, sourceX * density, sourceY * density, width * density,
                     height * density, false);
}

// The area lands on whole device pixels: its resampled copy starts at the
// device pixel holding the area's top-left corner, with the corner's place
// inside that pixel built in, and is drawn there without further resampling.
void PictureAtScale::drawResampled (juce::Graphics& g, int x, int y, juce::Rectangle<int> area) const
{
    const double s = scale;
    const juce::Point<double> corner ((origin.x + x) * s, (origin.y + y) * s);
    // The small addition keeps a product a hair under a whole number from falling to the pixel
    // before. At scale 1.25 a corner at (76, 114) becomes (95, 142.5): first pixel (95, 142),
    // phase (0, 0.5).
    const juce::Point<double> firstPixel (std::floor (corner.x + 1.0e-6), std::floor (corner.y + 1.0e-6));
    const auto phase = corner - firstPixel;

    const auto hash = cacheKey (key, area, scale, phase);
    auto copy = juce::ImageCache::getFromHashCode (hash);
    if (! copy.isValid())
    {
        // The factor runs from the picture's own pixels to device pixels: a 2x picture at scale
        // 1.5 shrinks by 0.75.
        copy = resampleArea (image, area, s / density, phase);
        if (! copy.isValid())
            return;
        juce::ImageCache::addImageToCache (copy, hash);
    }

    // Back to editor pixels, relative to the component. With scale 1.25 and an origin at y 114,
    // 142 / 1.25 - 114 gives -0.4: the copy can start just before the component's edge.
    const auto at = firstPixel / s - origin.toDouble();
    g.drawImageTransformed (copy, juce::AffineTransform::scale (static_cast<float> (1.0 / s))
                                      .translated (static_cast<float> (at.x), static_cast<float> (at.y)));
}
