// The committed editor pictures, decoded as the editor decodes them, against
// what the drawing code relies on: sizes, opacity, frames that match the panel
// and turn the right way, a lit button that swaps only its face, and plain
// plate where the editor writes its value texts.
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int frameSize = 193;
constexpr int frameCount = 65;
const juce::Rectangle<int> buttonArea { 50, 28, 47, 47 };

juce::File resource (const char* name)
{
    return juce::File (QUILLFERN_RESOURCES_DIR).getChildFile (name);
}

juce::Image load (const char* name)
{
    return juce::ImageFileFormat::loadFrom (resource (name));
}

const juce::Image& background()
{
    static const juce::Image image = load ("background.png");
    return image;
}

float luminance (juce::Colour c)
{
    return 0.299f * c.getRed() + 0.587f * c.getGreen() + 0.114f * c.getBlue();
}

int largestChannelDifference (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

juce::Image frame (const juce::Image& strip, int k)
{
    return strip.getClippedImage ({ 0, k * frameSize, frameSize, frameSize });
}

struct Statistics
{
    float mean = 0.0f, deviation = 0.0f, lowest = 255.0f, highest = 0.0f;
};

Statistics luminanceOf (const juce::Image& image, juce::Rectangle<int> area)
{
    Statistics s;
    double sum = 0.0, squares = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const float l = luminance (image.getPixelAt (x, y));
            sum += l;
            squares += static_cast<double> (l) * l;
            s.lowest = std::min (s.lowest, l);
            s.highest = std::max (s.highest, l);
        }
    const double n = area.getWidth() * area.getHeight();
    s.mean = static_cast<float> (sum / n);
    s.deviation = static_cast<float> (std::sqrt (std::max (0.0, squares / n - (sum / n) * (sum / n))));
    return s;
}

// Luminance between pixel centres, pixel (i, j) having its centre at (i + 0.5, j + 0.5).
float luminanceAt (const juce::Image& image, float x, float y)
{
    const float px = x - 0.5f, py = y - 0.5f;
    const int i = static_cast<int> (std::floor (px)), j = static_cast<int> (std::floor (py));
    const float tx = px - static_cast<float> (i), ty = py - static_cast<float> (j);
    const auto l = [&] (int a, int b) { return luminance (image.getPixelAt (a, b)); };
    return (l (i, j) * (1.0f - tx) + l (i + 1, j) * tx) * (1.0f - ty) + (l (i, j + 1) * (1.0f - tx) + l (i + 1, j + 1) * tx) * ty;
}

// Where the pointer is, in degrees clockwise from straight up: the centre of
// the darkest sector of rays from the frame's centre across the cap.
float pointerDirection (const juce::Image& f)
{
    constexpr int steps = 1440; // quarter degrees
    const float centre = frameSize * 0.5f;
    std::vector<float> darkness (steps);
    for (int i = 0; i < steps; ++i)
    {
        const float a = (static_cast<float> (i) * 0.25f - 180.0f) * juce::MathConstants<float>::pi / 180.0f;
        for (float r = 18.0f; r <= 40.0f; r += 1.0f)
            darkness[static_cast<size_t> (i)] += 255.0f - luminanceAt (f, centre + r * std::sin (a), centre - r * std::cos (a));
    }
    auto sorted = darkness;
    std::nth_element (sorted.begin(), sorted.begin() + steps / 2, sorted.end());
    const float typical = sorted[static_cast<size_t> (steps / 2)];
    const auto peak = static_cast<int> (std::max_element (darkness.begin(), darkness.end()) - darkness.begin());
    const float threshold = 0.5f * (typical + darkness[static_cast<size_t> (peak)]);

    float weighted = 0.0f, total = 0.0f;
    for (int offset = -40; offset <= 40; ++offset)
    {
        const float w = std::max (0.0f, darkness[static_cast<size_t> ((peak + offset + steps) % steps)] - threshold);
        weighted += w * static_cast<float> (peak + offset);
        total += w;
    }
    return weighted / total * 0.25f - 180.0f;
}

struct ExpectedPicture
{
    const char* name;
    int width, height;
    int pngColourType; // 2: truecolour, 6: truecolour with alpha
};

const ExpectedPicture pictures[] = {
    { "background.png", 643, 403, 2 },
    { "depthKnob.png", frameSize, frameSize * frameCount, 6 },
    { "snapKnob.png", frameSize, frameSize * frameCount, 6 },
    { "bypassBtnOn.png", 47, 47, 6 },
};

struct StripPlace
{
    const char* name;
    juce::Point<int> place; // where the editor draws its frames
};

const StripPlace strips[] = {
    { "depthKnob.png", { 76, 114 } },
    { "snapKnob.png", { 373, 114 } },
};
} // namespace

TEST (Artwork, PicturesHaveTheirSizesFormatsAndNoTransparentPixel)
{
    for (const auto& p : pictures)
    {
        SCOPED_TRACE (p.name);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (resource (p.name).loadFileAsData (bytes));
        ASSERT_GT (bytes.getSize(), 26u);
        EXPECT_EQ (static_cast<int> (static_cast<const juce::uint8*> (bytes.getData())[25]), p.pngColourType);

        const auto image = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), p.width);
        EXPECT_EQ (image.getHeight(), p.height);

        int transparent = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                transparent += image.getPixelAt (x, y).getAlpha() != 255 ? 1 : 0;
        EXPECT_EQ (transparent, 0);
    }
}

TEST (Artwork, FirstFrameOfEachStripIsTheBackgroundAtItsPlace)
{
    for (const auto& s : strips)
    {
        SCOPED_TRACE (s.name);
        const auto first = frame (load (s.name), 0);
        int worst = 0;
        for (int y = 0; y < frameSize; ++y)
            for (int x = 0; x < frameSize; ++x)
                worst = std::max (worst, largestChannelDifference (first.getPixelAt (x, y),
                                                                   background().getPixelAt (s.place.x + x, s.place.y + y)));
        EXPECT_LE (worst, 2);
    }
}

TEST (Artwork, FramesDifferOnlyOnTheKnobCap)
{
    // The cap is the one place that changes; the ring, the scale and the plate stay.
    constexpr float capBound = 52.0f;
    for (const auto& s : strips)
    {
        SCOPED_TRACE (s.name);
        const auto strip = load (s.name);
        const auto first = frame (strip, 0);
        for (int k = 1; k < frameCount; ++k)
        {
            const auto f = frame (strip, k), previous = frame (strip, k - 1);
            int changedOutside = 0, changedInside = 0;
            for (int y = 0; y < frameSize; ++y)
                for (int x = 0; x < frameSize; ++x)
                {
                    const bool outside = std::hypot (x + 0.5f - frameSize * 0.5f, y + 0.5f - frameSize * 0.5f) > capBound;
                    if (outside)
                        changedOutside += f.getPixelAt (x, y) != first.getPixelAt (x, y) ? 1 : 0;
                    else
                        changedInside += largestChannelDifference (f.getPixelAt (x, y), previous.getPixelAt (x, y)) > 8 ? 1 : 0;
                }
            EXPECT_EQ (changedOutside, 0) << "frame " << k;
            EXPECT_GT (changedInside, 20) << "frame " << k << " shows the same pointer as the frame before";
        }
    }
}

TEST (Artwork, PointerTurnsClockwiseFromMinus150To150Degrees)
{
    for (const auto& s : strips)
    {
        SCOPED_TRACE (s.name);
        const auto strip = load (s.name);
        for (int k = 0; k < frameCount; ++k)
        {
            const float expected = -150.0f + 300.0f / 64.0f * static_cast<float> (k);
            EXPECT_NEAR (pointerDirection (frame (strip, k)), expected, 1.0f) << "frame " << k;
        }
    }
}

TEST (Artwork, LitButtonChangesOnlyTheFace)
{
    const auto lit = load ("bypassBtnOn.png");
    const auto unlit = background().getClippedImage (buttonArea);
    // The bezel and the strip around it: a band along the square's edges.
    constexpr int band = 7;
    int bandDifferences = 0;
    for (int y = 0; y < buttonArea.getHeight(); ++y)
        for (int x = 0; x < buttonArea.getWidth(); ++x)
        {
            const bool inBand = x < band || y < band || x >= buttonArea.getWidth() - band || y >= buttonArea.getHeight() - band;
            if (inBand)
                bandDifferences += lit.getPixelAt (x, y) != unlit.getPixelAt (x, y) ? 1 : 0;
        }
    EXPECT_EQ (bandDifferences, 0);

    const juce::Rectangle<int> middle (14, 14, 19, 19);
    const auto litFace = luminanceOf (lit, middle), unlitFace = luminanceOf (unlit, middle);
    EXPECT_GT (litFace.mean, unlitFace.mean + 80.0f);
    const auto centre = lit.getPixelAt (23, 23), darkCentre = unlit.getPixelAt (23, 23);
    EXPECT_GT (centre.getRed(), 200);
    EXPECT_GT (centre.getRed(), centre.getBlue() + 40); // red-orange, not white
    EXPECT_GT (darkCentre.getRed(), darkCentre.getGreen() + 30); // an unlit red, not grey
    EXPECT_LT (luminance (darkCentre), 90.0f);
}

TEST (Artwork, PlatesUnderTheReadoutsArePlainAndLight)
{
    // The value texts (20 px, black) are centred on y = 315 and end at x = 200 and 497.
    const juce::Rectangle<int> readoutSurroundings[] = { { 120, 298, 84, 34 }, { 417, 298, 84, 34 } };
    for (const auto& area : readoutSurroundings)
    {
        SCOPED_TRACE (area.toString());
        const auto s = luminanceOf (background(), area);
        EXPECT_GT (s.mean, 170.0f);
        EXPECT_LT (s.deviation, 4.0f);
        EXPECT_GT (s.lowest, s.mean - 18.0f);
    }
}

TEST (Artwork, NameAreaCarriesTheWordmarkButLeavesTheBadgeCornerClear)
{
    const juce::Rectangle<int> badgeCorner (403, 24, 24, 24);
    const auto corner = luminanceOf (background(), badgeCorner);
    // Only the strip's own satin gradient and grain.
    EXPECT_LT (corner.deviation, 8.0f);
    EXPECT_LT (corner.highest - corner.lowest, 40.0f);

    const auto name = luminanceOf (background(), { 427, 24, 174, 49 });
    EXPECT_GT (name.highest - name.lowest, 120.0f);
}
