// The panel's one font family, read from the files the setup installs, so
// the lettering does not depend on a machine's font configuration.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillfern::artwork
{
class Lettering
{
public:
    enum class Weight
    {
        regular,
        medium,
        semiBold,
        bold
    };

    // Reads the faces from folder; throws std::runtime_error naming a missing file.
    explicit Lettering (const juce::File& folder);

    // A font of the given weight whose capitals stand capHeight pixels tall,
    // with extra letter spacing as a fraction of the height.
    juce::Font font (Weight weight, float capHeight, float tracking = 0.0f) const;

    // Fills text with its baseline at y; x is its left edge, centre or right
    // edge according to justification (left, horizontallyCentred, right).
    static void draw (juce::Graphics& g, const juce::String& text, const juce::Font& font, float x, float baseline,
                      juce::Justification justification);

    static constexpr const char* defaultFolder = "/usr/share/fonts/opentype/inter";

private:
    juce::Typeface::Ptr faces[4];
};
} // namespace quillfern::artwork
