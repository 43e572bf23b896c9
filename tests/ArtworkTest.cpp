// The committed editor pictures, decoded as the editor decodes them, against
// what the drawing code relies on: sizes, opacity, frames that match the panel
// and turn the right way, a lit button that swaps only its face, and plain
// plate where the editor writes its value texts. The 2x set for high-density
// screens must hold to the same, at twice the size, and reduce to the 1x set.
#include "support/StripPieces.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
constexpr int frameSize = 193;
constexpr int frameCount = 65;
constexpr int framesPerPiece = 5; // each piece of a 2x strip
const juce::Rectangle<int> buttonArea { 50, 28, 47, 47 };

juce::File resource (const char* name)
{
    return juce::File (QUILLFERN_RESOURCES_DIR).getChildFile (name);
}

juce::Image load (const char* name)
{
    return quillfern::test::committedPicture (juce::File (QUILLFERN_RESOURCES_DIR), name);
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

// Frame k of a strip whose pictures have density pixels per editor pixel.
juce::Image frame (const juce::Image& strip, int k, int density = 1)
{
    const int size = frameSize * density;
    return strip.getClippedImage ({ 0, k * size, size, size });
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
    return (l (i, j) * (1.0f - tx) + l (i + 1, j) * tx) * (1.0f - ty)
           + (l (i, j + 1) * (1.0f - tx) + l (i + 1, j + 1) * tx) * ty;
}

// Where the pointer is, in degrees clockwise from straight up: the centre of
// the darkest sector of rays from the frame's centre across the cap.
float pointerDirection (const juce::Image& f, int density)
{
    constexpr int steps = 1440; // quarter degrees
    const auto d = static_cast<float> (density);
    const float centre = frameSize * 0.5f * d;
    std::vector<float> darkness (steps);
    for (int i = 0; i < steps; ++i)
    {
        const float a = (static_cast<float> (i) * 0.25f - 180.0f) * juce::MathConstants<float>::pi / 180.0f;
        for (float r = 18.0f * d; r <= 40.0f * d; r += d)
            darkness[static_cast<size_t> (i)] +=
                255.0f - luminanceAt (f, centre + r * std::sin (a), centre - r * std::cos (a));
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
    std::string name;
    int width, height;
    int pngColourType; // 2: truecolour, 6: truecolour with alpha
};

// Every committed file: the 2x knob strips come as pieces of whole frames.
std::vector<ExpectedPicture> expectedPictures()
{
    std::vector<ExpectedPicture> pictures {
        { "background.png", 643, 403, 2 },
        { "depthKnob.png", frameSize, frameSize * frameCount, 6 },
        { "snapKnob.png", frameSize, frameSize * frameCount, 6 },
        { "bypassBtnOn.png", 47, 47, 6 },
        { "background2x.png", 1286, 806, 2 },
        { "bypassBtnOn2x.png", 94, 94, 6 },
    };
    for (const auto* strip : { "depthKnob2x", "snapKnob2x" })
        for (int piece = 0; piece * framesPerPiece < frameCount; ++piece)
            pictures.push_back ({ juce::String::formatted ("%s_%02d.png", strip, piece).toStdString(), 2 * frameSize,
                                  2 * frameSize * std::min (framesPerPiece, frameCount - piece * framesPerPiece), 2 });
    return pictures;
}

struct StripPlace
{
    const char* name;
    juce::Point<int> place; // where the editor draws its frames, in editor pixels
    const char* background;
    int density; // picture pixels per editor pixel
};

const StripPlace strips[] = {
    { "depthKnob.png", { 76, 114 }, "background.png", 1 },
    { "snapKnob.png", { 373, 114 }, "background.png", 1 },
    { "depthKnob2x.png", { 76, 114 }, "background2x.png", 2 },
    { "snapKnob2x.png", { 373, 114 }, "background2x.png", 2 },
};

// Each 2x picture and the 1x picture it must reduce to.
const std::pair<const char*, const char*> densityPairs[] = {
    { "background2x.png", "background.png" },
    { "depthKnob2x.png", "depthKnob.png" },
    { "snapKnob2x.png", "snapKnob.png" },
    { "bypassBtnOn2x.png", "bypassBtnOn.png" },
};

// The largest channel difference between image and the 2 x 2 box-filtered
// reduction of twice, each reduced channel rounded to the nearest level.
int largestDifferenceAfterReduction (const juce::Image& twice, const juce::Image& image)
{
    const juce::Image::BitmapData big (twice, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData small (image, juce::Image::BitmapData::readOnly);
    int worst = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            int sum[3] = {};
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i)
                {
                    const auto c = big.getPixelColour (2 * x + i, 2 * y + j);
                    sum[0] += c.getRed();
                    sum[1] += c.getGreen();
                    sum[2] += c.getBlue();
                }
            const auto c = small.getPixelColour (x, y);
            const int expected[3] = { c.getRed(), c.getGreen(), c.getBlue() };
            for (int k = 0; k < 3; ++k)
                worst = std::max (worst, std::abs ((sum[k] + 2) / 4 - expected[k]));
        }
    return worst;
}
} // namespace

TEST (Artwork, PicturesHaveTheirSizesFormatsAndNoTransparentPixel)
{
    for (const auto& p : expectedPictures())
    {
        SCOPED_TRACE (p.name);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (resource (p.name.c_str()).loadFileAsData (bytes));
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
        const auto first = frame (load (s.name), 0, s.density);
        const auto panel = load (s.background);
        const auto place = s.place * s.density;
        int worst = 0;
        for (int y = 0; y < first.getHeight(); ++y)
            for (int x = 0; x < first.getWidth(); ++x)
                worst = std::max (worst, largestChannelDifference (first.getPixelAt (x, y),
                                                                   panel.getPixelAt (place.x + x, place.y + y)));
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
        const auto first = frame (strip, 0, s.density);
        const int size = frameSize * s.density;
        const float half = static_cast<float> (size) * 0.5f, bound = capBound * static_cast<float> (s.density);
        for (int k = 1; k < frameCount; ++k)
        {
            const auto f = frame (strip, k, s.density), previous = frame (strip, k - 1, s.density);
            int changedOutside = 0, changedInside = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                {
                    const bool outside = std::hypot (x + 0.5f - half, y + 0.5f - half) > bound;
                    if (outside)
                        changedOutside += f.getPixelAt (x, y) != first.getPixelAt (x, y) ? 1 : 0;
                    else
                        changedInside +=
                            largestChannelDifference (f.getPixelAt (x, y), previous.getPixelAt (x, y)) > 8 ? 1 : 0;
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
            EXPECT_NEAR (pointerDirection (frame (strip, k, s.density), s.density), expected, 1.0f) << "frame " << k;
        }
    }
}

TEST (Artwork, LitButtonChangesOnlyTheFace)
{
    const std::tuple<const char*, const char*, int> buttons[] = { { "bypassBtnOn.png", "background.png", 1 },
                                                                  { "bypassBtnOn2x.png", "background2x.png", 2 } };
    for (const auto& [litName, backgroundName, density] : buttons)
    {
        SCOPED_TRACE (litName);
        const auto lit = load (litName);
        const auto area = buttonArea * density;
        const auto unlit = load (backgroundName).getClippedImage (area);
        // The bezel and the strip around it: a band along the square's edges.
        const int band = 7 * density;
        int bandDifferences = 0;
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const bool inBand = x < band || y < band || x >= area.getWidth() - band || y >= area.getHeight() - band;
                if (inBand)
                    bandDifferences += lit.getPixelAt (x, y) != unlit.getPixelAt (x, y) ? 1 : 0;
            }
        EXPECT_EQ (bandDifferences, 0);

        const auto middle = juce::Rectangle<int> (14, 14, 19, 19) * density;
        const auto litFace = luminanceOf (lit, middle), unlitFace = luminanceOf (unlit, middle);
        EXPECT_GT (litFace.mean, unlitFace.mean + 80.0f);
        const auto centre = lit.getPixelAt (23 * density, 23 * density);
        const auto darkCentre = unlit.getPixelAt (23 * density, 23 * density);
        EXPECT_GT (centre.getRed(), 200);
        EXPECT_GT (centre.getRed(), centre.getBlue() + 40);          // red-orange, not white
        EXPECT_GT (darkCentre.getRed(), darkCentre.getGreen() + 30); // an unlit red, not grey
        EXPECT_LT (luminance (darkCentre), 90.0f);
    }
}

// The two sets come from one drawing: each 2x picture, box-filtered to half
// its size, is its 1x picture within the rounding of the two reductions.
TEST (Artwork, EachDoublePictureReducesToItsSinglePicture)
{
    for (const auto& [twice, once] : densityPairs)
    {
        SCOPED_TRACE (twice);
        const auto big = load (twice), small = load (once);
        ASSERT_EQ (big.getWidth(), 2 * small.getWidth());
        ASSERT_EQ (big.getHeight(), 2 * small.getHeight());
        EXPECT_LE (largestDifferenceAfterReduction (big, small), 1);
    }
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
