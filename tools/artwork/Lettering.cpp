/*
 * Loads four weights of one typeface and places text by its drawn outline. A font is sized by the
 * height of its capitals, and draw then aligns the visible ink, not the advance widths.
 */
#include "Lettering.h"

#include <stdexcept>

namespace quillfern::artwork
{
namespace
{
    // How tall a capital stands for each unit of JUCE's font height (ascent + descent).
    float capHeightPerFontHeight (const juce::Font& font)
    {
        // Measured at height 100 and divided back, so the font's current height has no effect.
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font.withHeight (100.0f), "H", 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        return outline.getBounds().getHeight() / 100.0f;
    }
} // namespace

Lettering::Lettering (const juce::File& folder)
{
    // The order must match Weight, whose values index faces.
    const char* files[] = { "Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf" };
    for (size_t i = 0; i < 4; ++i)
    {
        juce::MemoryBlock data;
        const auto file = folder.getChildFile (files[i]);
        if (! file.loadFileAsData (data) || data.getSize() == 0)
            throw std::runtime_error ("cannot read " + file.getFullPathName().toStdString());
        // A file can be readable and still not be a font, so a null typeface throws as well.
        faces[i] = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        if (faces[i] == nullptr)
            throw std::runtime_error ("cannot use " + file.getFullPathName().toStdString());
    }
}

juce::Font Lettering::font (Weight weight, float capHeight, float tracking) const
{
    juce::Font f (faces[static_cast<size_t> (weight)]);
    // If H measured 70 at height 100, the ratio would be 0.7, and 7-pixel capitals would need a
    // height of 10.
    f.setHeight (capHeight / capHeightPerFontHeight (f));
    f.setExtraKerningFactor (tracking);
    return f;
}

void Lettering::draw (juce::Graphics& g, const juce::String& text, const juce::Font& font, float x, float baseline,
                      juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);

    // Placed by its ink, so that letter spacing after the last glyph does not count.
    const auto ink = outline.getBounds();
    // Left is the fallback for any justification that is neither centred nor right.
    float left = x - ink.getX();
    if (justification.testFlags (juce::Justification::horizontallyCentred))
        left = x - ink.getCentreX();
    else if (justification.testFlags (juce::Justification::right))
        left = x - ink.getRight();

    g.fillPath (outline, juce::AffineTransform::translation (left, baseline));
}
} // namespace quillfern::artwork
