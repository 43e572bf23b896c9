// The editor's own PNG decoder must give exactly the framework's images: the
// editor draws from whichever of the two decoded a picture first.
#include "BinaryData.h"
#include "editor/PictureDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Decodes each listed picture with JUCE's loader and with the editor's decoder, then compares the
// two images pixel by pixel. A second test hands the decoder data that is not a complete PNG and
// expects an invalid image back. The entries hold raw pointers and lengths, not copies, so
// whatever owns the bytes must outlive the loop that reads them.
struct Picture
{
    const char* name;
    const char* png;
    int size;
};

const std::vector<Picture> everyPicture {
    { "background", BinaryData::background_png, BinaryData::background_pngSize },
    { "background2x", BinaryData::background2x_png, BinaryData::background2x_pngSize },
    { "bypassBtnOn", BinaryData::bypassBtnOn_png, BinaryData::bypassBtnOn_pngSize },
    { "bypassBtnOn2x", BinaryData::bypassBtnOn2x_png, BinaryData::bypassBtnOn2x_pngSize },
    { "depthKnob", BinaryData::depthKnob_png, BinaryData::depthKnob_pngSize },
    { "depthKnob2x_00", BinaryData::depthKnob2x_00_png, BinaryData::depthKnob2x_00_pngSize },
    { "depthKnob2x_12", BinaryData::depthKnob2x_12_png, BinaryData::depthKnob2x_12_pngSize },
    { "snapKnob", BinaryData::snapKnob_png, BinaryData::snapKnob_pngSize },
    { "snapKnob2x_07", BinaryData::snapKnob2x_07_png, BinaryData::snapKnob2x_07_pngSize },
};

// The first pixel that differs, or an empty string.
std::string firstDifference (const juce::Image& expected, const juce::Image& actual)
{
    // The loop below reads both images with the width and height of the expected one, so unequal
    // sizes have to end here.
    if (expected.getFormat() != actual.getFormat() || expected.getBounds() != actual.getBounds())
        return "format or size differs";
    const juce::Image::BitmapData a (expected, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (actual, juce::Image::BitmapData::readOnly);
    // Rows are scanned from the top, so with differences at 5,0 and 2,1 the answer is "pixel 5,0".
    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
            if (a.getPixelColour (x, y) != b.getPixelColour (x, y))
                return "pixel " + std::to_string (x) + "," + std::to_string (y);
    return {};
}

// A small picture the framework writes, with transparency in every degree, so
// that premultiplication is checked beyond the editor's opaque pictures.
juce::MemoryBlock translucentPng()
{
    juce::Image image (juce::Image::ARGB, 64, 4, true);
    // Red runs from 0 to 255 without wrapping. Alpha wraps in the cast: x = 20, y = 3 gives 80 +
    // 189 = 269, stored as 13. The four rows start at different remainders of 4, so the 256 pixels
    // hold every alpha value exactly once.
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 4; ++y)
            image.setPixelAt (x, y,
                              juce::Colour::fromRGBA (static_cast<juce::uint8> (x * 4 + y), 200, 17,
                                                      static_cast<juce::uint8> (x * 4 + y * 63)));
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}
} // namespace

TEST (PictureDecoder, GivesTheFrameworksImagesPixelForPixel)
{
    // Has to live until the loop ends, because the entry added below points into this block.
    auto translucent = translucentPng();
    auto pictures = everyPicture;
    pictures.push_back (
        { "translucent", static_cast<const char*> (translucent.getData()), static_cast<int> (translucent.getSize()) });
    for (const auto& picture : pictures)
    {
        SCOPED_TRACE (picture.name);
        const auto expected = juce::ImageFileFormat::loadFrom (picture.png, static_cast<size_t> (picture.size));
        const auto actual = quillfern::pictures::decodePicture (picture.png, static_cast<size_t> (picture.size));
        // Two invalid images would agree in format and size and have no pixels to compare, so they
        // would pass as equal without these checks.
        ASSERT_TRUE (expected.isValid());
        ASSERT_TRUE (actual.isValid());
        EXPECT_EQ (firstDifference (expected, actual), "");
    }
}

TEST (PictureDecoder, RefusesWhatIsNotAWholePicture)
{
    const auto* png = BinaryData::bypassBtnOn_png;
    const auto size = static_cast<size_t> (BinaryData::bypassBtnOn_pngSize);
    const std::string notPng (200, 'x');
    // The first two cases begin with genuine PNG bytes, so recognising the signature is not enough
    // to refuse them. The two zero lengths differ in the pointer, one valid and one null.
    for (const auto& [what, data, length] : std::vector<std::tuple<const char*, const void*, size_t>> {
             { "cut in half", png, size / 2 },
             { "header only", png, 40 },
             { "empty", png, 0 },
             { "nothing", nullptr, 0 },
             { "not a PNG", notPng.data(), notPng.size() },
         })
    {
        SCOPED_TRACE (what);
        EXPECT_FALSE (quillfern::pictures::decodePicture (data, length).isValid());
    }
}
