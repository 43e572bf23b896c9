// The editor on screens scaled above 100 %: the pictures come from the 2x set,
// at the same places in the window, while the rules that choose what to show
// stay those of scale 1 (EditorTest checks scale 1 to the pixel).
#include "BinaryData.h"
#include "editor/DesktopScale.h"
#include "editor/EditorPictures.h"
#include "editor/PictureDecoder.h"
#include "editor/EditorHarness.h"
#include "support/AreaResampled.h"
#include "editor/QuillfernAudioProcessorEditor.h"
#include "support/ProcessorFixture.h"
#include "support/StripPieces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
using namespace quillfern::test;

constexpr int frameSize = 193;
const juce::Rectangle<int> depthKnobArea { 76, 114, frameSize, frameSize };
const juce::Rectangle<int> snapKnobArea { 373, 114, frameSize, frameSize };
const juce::Rectangle<int> litButtonArea { 50, 28, 47, 47 };
const juce::Rectangle<int> nameArea { 403, 24, 198, 49 };

juce::Image decode (const char* png, int size)
{
    return juce::ImageFileFormat::loadFrom (png, static_cast<size_t> (size)).convertedToFormat (juce::Image::ARGB);
}

// Frame k of a strip whose frames are `size` pixels square.
juce::Image frameOf (const juce::Image& strip, int k, int size)
{
    return strip.getClippedImage ({ 0, k * size, size, size });
}

// A 2x strip as the editor has it compiled in, its pieces stacked.
juce::Image strip2x (const KnobStrip& strip)
{
    return stackedPieces (
        [&] (int piece)
        {
            return piece < strip.pieceCount2x ? decode (strip.pieces2x[piece].png, strip.pieces2x[piece].pngSize)
                                              : juce::Image();
        });
}

const juce::Image& depthStrip2x()
{
    static const auto strip = strip2x (quillfern::pictures::depthStrip());
    return strip;
}

const juce::Image& snapStrip2x()
{
    static const auto strip = strip2x (quillfern::pictures::snapStrip());
    return strip;
}

// A readout as the window at scale 2 must show it: the text drawn by the
// framework at the device's resolution on the 2x plate, the knob's frame over
// its top rows.
juce::Image expectedReadoutAt2x (const juce::String& text, float x, juce::Rectangle<int> knobArea,
                                 const juce::Image& knob)
{
    auto image = decode (BinaryData::background2x_png, BinaryData::background2x_pngSize);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    g.setFont (g.getCurrentFont().withHeight (20.0f));
    g.setColour (juce::Colours::black);
    g.drawText (text, juce::Rectangle<float> (x, 310.0f, 50.0f, 10.0f), juce::Justification::centredRight, true);
    g.drawImageTransformed (knob, juce::AffineTransform::scale (0.5f).translated (knobArea.getPosition().toFloat()));
    return image.getClippedImage (juce::Rectangle<int> (static_cast<int> (x) - 30, 296, 82, 36) * 2);
}

struct ScaleCase
{
    float depth, snap;
    bool enabled;
    int depthFrame, snapFrame;
    const char* depthText;
    const char* snapText;
};

class EditorAtScale2 : public ::testing::TestWithParam<ScaleCase>
{
};

TEST_P (EditorAtScale2, ShowsThe2xPicturesPixelForPixelAtTheirPlaces)
{
    const auto c = GetParam();
    auto processor = makeProcessor (2);
    QuillfernAudioProcessorEditor editor (*processor);
    *processor->depthParam = c.depth;
    *processor->snapParam = c.snap;
    *processor->enableParam = c.enabled;
    editor.timerCallback();

    const auto image = snapshot (editor, 2.0f);
    ASSERT_EQ (image.getWidth(), 1286);
    ASSERT_EQ (image.getHeight(), 806);

    const auto background = decode (BinaryData::background2x_png, BinaryData::background2x_pngSize);
    const auto depthFrame = frameOf (depthStrip2x(), c.depthFrame, 2 * frameSize);
    const auto snapFrame = frameOf (snapStrip2x(), c.snapFrame, 2 * frameSize);
    const auto lamp = c.enabled ? decode (BinaryData::bypassBtnOn2x_png, BinaryData::bypassBtnOn2x_pngSize)
                                : background.getClippedImage (litButtonArea * 2);
    EXPECT_EQ (maxDifference (image, depthKnobArea * 2, depthFrame), 0);
    EXPECT_EQ (maxDifference (image, snapKnobArea * 2, snapFrame), 0);
    EXPECT_EQ (maxDifference (image, litButtonArea * 2, lamp), 0);
    EXPECT_EQ (maxDifference (image, nameArea * 2, background.getClippedImage (nameArea * 2)), 0);
    EXPECT_EQ (maxDifference (image, juce::Rectangle<int> (120, 296, 82, 36) * 2,
                              expectedReadoutAt2x (c.depthText, 150.0f, depthKnobArea, depthFrame)),
               0);
    EXPECT_EQ (maxDifference (image, juce::Rectangle<int> (417, 296, 82, 36) * 2,
                              expectedReadoutAt2x (c.snapText, 447.0f, snapKnobArea, snapFrame)),
               0);
}

// The frame is still the value's 1/64 band, and 1.0 alone the last frame.
INSTANTIATE_TEST_SUITE_P (Values, EditorAtScale2,
                          ::testing::Values (ScaleCase { 0.3f, 0.6f, true, 19, 38, "30 %", "60 %" },
                                             ScaleCase { 0.0f, 1.0f, false, 0, 64, "0 %", "100 %" },
                                             ScaleCase { 0.5f, 0.999f, true, 32, 63, "50 %", "99 %" },
                                             // the first frames of two pieces of the 2x strips
                                             ScaleCase { 0.313f, 0.079f, false, 20, 5, "31 %", "7 %" }));

// At 2x the first paint decodes, of each strip, the piece holding the frame
// its knob shows and no other; the rest wait until a knob turns to them.
TEST (EditorAtScale2Pictures, FirstPaintDecodesOnlyThePiecesShown)
{
    juce::ImageCache::releaseUnusedImages();
    auto processor = makeProcessor (2);
    QuillfernAudioProcessorEditor editor (*processor);
    editor.timerCallback(); // the defaults: Depth frame 19 (piece 3), Snap frame 38 (piece 7)
    snapshot (editor, 2.0f);

    const auto decodedPieces = [] (const KnobStrip& strip)
    {
        std::vector<int> pieces;
        for (int i = 0; i < strip.pieceCount2x; ++i)
            if (juce::ImageCache::getFromHashCode (quillfern::pictures::pictureCacheKey (strip.pieces2x[i].png))
                    .isValid())
                pieces.push_back (i);
        return pieces;
    };
    EXPECT_EQ (decodedPieces (quillfern::pictures::depthStrip()), std::vector<int> { 3 });
    EXPECT_EQ (decodedPieces (quillfern::pictures::snapStrip()), std::vector<int> { 7 });
}

int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
           + std::abs (a.getBlue() - b.getBlue());
}

// How far `shown` lies from each of two candidate pictures of its size, only
// where the candidates themselves differ by more than `threshold` levels per
// channel on average (edges, lettering, the pointer): the mean absolute
// channel difference to each, over those pixels.
std::pair<double, double> distancesWhereCandidatesDiffer (const juce::Image& shown, const juce::Image& first,
                                                          const juce::Image& second, int threshold)
{
    const juce::Image::BitmapData s (shown, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData a (first, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (second, juce::Image::BitmapData::readOnly);
    double toFirst = 0.0, toSecond = 0.0;
    int count = 0;
    for (int y = 0; y < shown.getHeight(); ++y)
        for (int x = 0; x < shown.getWidth(); ++x)
        {
            const auto cs = s.getPixelColour (x, y), ca = a.getPixelColour (x, y), cb = b.getPixelColour (x, y);
            if (channelDistance (ca, cb) <= 3 * threshold)
                continue;
            toFirst += channelDistance (cs, ca);
            toSecond += channelDistance (cs, cb);
            ++count;
        }
    EXPECT_GT (count, 1000) << "too few pixels tell the candidates apart";
    return { toFirst / (3.0 * count), toSecond / (3.0 * count) };
}

// At 150 % the frames are the 2x ones reduced, not the 1x ones enlarged. The
// measure: over the knob's device pixels where the ideal reduction of the 2x
// frame and the ideal enlargement of the 1x frame differ by more than 12
// levels per channel, the mean absolute channel difference of the window to
// each. The window must be nearer the 2x reduction by more than 15 % (drawn
// from the 1x frame it is some 30 % nearer the 1x enlargement instead).
TEST (EditorAtScale1_5, KnobsAreThe2xFramesReduced)
{
    auto processor = makeProcessor (2);
    QuillfernAudioProcessorEditor editor (*processor);
    editor.timerCallback();
    const auto image = snapshot (editor, 1.5f);

    const auto depthStrip1x = decode (BinaryData::depthKnob_png, BinaryData::depthKnob_pngSize);
    const auto snapStrip1x = decode (BinaryData::snapKnob_png, BinaryData::snapKnob_pngSize);
    const struct
    {
        juce::Rectangle<int> area;
        juce::Image once, twice;
    } knobs[] = {
        { depthKnobArea, frameOf (depthStrip1x, 19, frameSize), frameOf (depthStrip2x(), 19, 2 * frameSize) },
        { snapKnobArea, frameOf (snapStrip1x, 38, frameSize), frameOf (snapStrip2x(), 38, 2 * frameSize) },
    };
    constexpr int devicePixels = 289; // whole device pixels inside 193 x 1.5
    for (const auto& knob : knobs)
    {
        // The Snap knob's left edge falls on the middle of a device pixel (373 x 1.5).
        const auto corner = knob.area.getPosition().toDouble() * 1.5;
        const juce::Point<int> first (static_cast<int> (std::ceil (corner.x)), static_cast<int> (std::ceil (corner.y)));
        const auto start = first.toDouble() - corner;
        const auto shown = image.getClippedImage ({ first.x, first.y, devicePixels, devicePixels });
        const auto [from2x, from1x] =
            distancesWhereCandidatesDiffer (shown, areaResampled (knob.twice, 0.75, start, devicePixels, devicePixels),
                                            areaResampled (knob.once, 1.5, start, devicePixels, devicePixels), 12);
        EXPECT_LT (from2x, 0.85 * from1x) << knob.area.toString() << ": " << from2x << " against " << from1x;
    }
}

// At 125 %, 150 % and 175 % each picture is the 2x one as an ideal display
// reduces it: every whole device pixel inside a picture's area is the
// area-weighted mean of the 2x pixels it covers. Allowed: 2 levels per
// channel, for the window's float sums against the reference's doubles (at
// most 1 level apart). Nearest-neighbour sampling misses by tens of levels
// along every edge, the pointer and the lettering, as does the 1x picture
// enlarged.
struct FractionalCase
{
    float scale;
    juce::Rectangle<int> area;
    const char* what;
};

class EditorAtFractionalScale : public ::testing::TestWithParam<FractionalCase>
{
};

TEST_P (EditorAtFractionalScale, ShowsThe2xPicturesAreaResampled)
{
    const auto c = GetParam();
    auto processor = makeProcessor (2);
    QuillfernAudioProcessorEditor editor (*processor);
    editor.timerCallback(); // the defaults: Depth frame 19, Snap frame 38, the lamp lit
    const auto image = snapshot (editor, c.scale);

    const auto background = decode (BinaryData::background2x_png, BinaryData::background2x_pngSize);
    const auto picture = [&]() -> juce::Image
    {
        if (c.area == depthKnobArea)
            return frameOf (depthStrip2x(), 19, 2 * frameSize);
        if (c.area == snapKnobArea)
            return frameOf (snapStrip2x(), 38, 2 * frameSize);
        if (c.area == litButtonArea)
            return decode (BinaryData::bypassBtnOn2x_png, BinaryData::bypassBtnOn2x_pngSize);
        return background.getClippedImage (c.area * 2);
    }();

    const auto ideal = idealAtScale (picture, c.area, c.scale);
    EXPECT_LE (maxDifference (image, ideal.devicePixels, ideal.picture), 2) << c.what << " at " << c.scale;
}

std::vector<FractionalCase> fractionalCases()
{
    std::vector<FractionalCase> cases;
    for (const auto scale : { 1.25f, 1.5f, 1.75f })
        for (const auto& [area, what] :
             { std::pair { depthKnobArea, "Depth knob" }, std::pair { snapKnobArea, "Snap knob" },
               std::pair { litButtonArea, "lamp" }, std::pair { nameArea, "name" },
               std::pair { juce::Rectangle<int> (0, 0, 643, 24), "top edge" },
               std::pair { juce::Rectangle<int> (0, 335, 643, 68), "bottom edge" } })
            cases.push_back ({ scale, area, what });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Scales, EditorAtFractionalScale, ::testing::ValuesIn (fractionalCases()));

// Whose scale the editor draws at: the host's where it gives one, else what
// the framework's own display scale leaves short of the desktop's (plug-ins on
// Linux get none from the framework; the standalone app gets it on a desktop
// whose screens it can read).
TEST (EditorScale, FollowsTheHostElseTheDesktop)
{
    using W = juce::AudioProcessor::WrapperType;
    const struct
    {
        W wrapper;
        float host, desktop, framework, expected;
    } cases[] = {
        { W::wrapperType_LV2, 1.0f, 2.0f, 1.0f, 2.0f },        { W::wrapperType_VST3, 1.0f, 2.0f, 1.0f, 2.0f },
        { W::wrapperType_VST, 1.0f, 2.0f, 1.0f, 2.0f },        { W::wrapperType_LV2, 1.5f, 2.0f, 1.0f, 1.5f },
        { W::wrapperType_VST3, 2.0f, 1.0f, 1.0f, 2.0f },       { W::wrapperType_LV2, 1.0f, 1.0f, 1.0f, 1.0f },
        { W::wrapperType_Standalone, 1.0f, 2.0f, 2.0f, 1.0f }, { W::wrapperType_Standalone, 1.0f, 2.0f, 1.0f, 2.0f },
        { W::wrapperType_Undefined, 1.0f, 2.0f, 1.0f, 1.0f }
    };
    for (const auto& c : cases)
        EXPECT_EQ (quillfern::editorScaleFor (c.wrapper, c.host, c.desktop, c.framework), c.expected)
            << c.wrapper << " host " << c.host << " desktop " << c.desktop << " framework " << c.framework;
}

} // namespace
