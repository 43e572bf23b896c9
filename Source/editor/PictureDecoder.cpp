#include "editor/PictureDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <optional>

#if JUCE_LINUX
#include <sys/mman.h>
#endif

#if ! JUCE_LITTLE_ENDIAN || JUCE_ANDROID
#error "rows are read in the channel order of the framework's pixels on little-endian desktops"
#endif

namespace quillfern::pictures
{
namespace
{
    struct Source
    {
        const png_byte* data;
        size_t size, position;
    };

    void readFromMemory (png_structp png, png_bytep out, png_size_t length)
    {
        auto& source = *static_cast<Source*> (png_get_io_ptr (png));
        if (length > source.size - source.position)
            png_error (png, "truncated");
        std::memcpy (out, source.data + source.position, length);
        source.position += length;
    }

    // The 2x pictures are megabytes each (the plate 3 MB, a strip's piece
    // 2.2 MB): taken a 4 kB page at a time, the first write to each page costs
    // more than decoding into it. Where the system can back the image with
    // large pages, it is asked to.
    void offerLargePages ([[maybe_unused]] const juce::Image::BitmapData& pixels, [[maybe_unused]] png_uint_32 height)
    {
#if JUCE_LINUX && defined(MADV_HUGEPAGE)
        constexpr uintptr_t largePage = 2 * 1024 * 1024;
        const auto begin = reinterpret_cast<uintptr_t> (pixels.data);
        const auto end = begin + static_cast<uintptr_t> (pixels.lineStride) * height;
        const auto first = (begin + largePage - 1) & ~(largePage - 1);
        const auto last = end & ~(largePage - 1);
        if (last > first)
            madvise (reinterpret_cast<void*> (first), last - first, MADV_HUGEPAGE);
#endif
    }

    [[noreturn]] void fail (png_structp png, png_const_charp)
    {
        png_longjmp (png, 1);
    }
    void ignoreWarning (png_structp, png_const_charp)
    {
    }

    // Everything alive when libpng gives up (it longjmps out of `read`) lives
    // here, so that no destructor is skipped.
    struct Decoder
    {
        png_structp png = nullptr;
        png_infop info = nullptr;
        juce::Image image;
        std::optional<juce::Image::BitmapData> pixels;

        Decoder() : png (png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, fail, ignoreWarning))
        {
            if (png != nullptr)
                info = png_create_info_struct (png);
        }

        ~Decoder() { png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr); }

        // The framework's conversions: 8 bits a channel, RGB(A), alpha added as
        // opaque, and an RGB image when the picture has no transparency.
        void read (Source& source)
        {
            png_set_read_fn (png, &source, readFromMemory);
            // The pictures are part of this binary, not outside input: libpng's
            // checksums guard against damage in transit, which they never see.
            png_set_crc_action (png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
            png_set_option (png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
            png_read_info (png, info);
            png_uint_32 width = 0, height = 0;
            int bitDepth = 0, colourType = 0, interlace = 0;
            png_get_IHDR (png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
            if (interlace != PNG_INTERLACE_NONE || width == 0 || height == 0 || width > 65536 || height > 65536)
                png_error (png, "not a picture this reads");

            const auto hasAlpha =
                (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid (png, info, PNG_INFO_tRNS) != 0;
            if (bitDepth == 16)
                png_set_strip_16 (png);
            if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8 || png_get_valid (png, info, PNG_INFO_tRNS))
                png_set_expand (png);
            if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
                png_set_gray_to_rgb (png);
            image = juce::Image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, static_cast<int> (width),
                                 static_cast<int> (height), false);
            image.getProperties()->set ("originalImageHadAlpha", image.hasAlphaChannel());
            pixels.emplace (image, juce::Image::BitmapData::writeOnly);

            // libpng writes each row straight into the image, in the order the
            // framework's pixels keep their channels in memory; then only the
            // pixels that are not opaque need premultiplying.
            png_set_bgr (png);
            if (hasAlpha)
                png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
            png_read_update_info (png, info);
            const auto pixelBytes = hasAlpha ? 4 : 3;
            offerLargePages (*pixels, height);
            if (pixels->pixelStride != pixelBytes
                || png_get_rowbytes (png, info) != static_cast<size_t> (width) * static_cast<size_t> (pixelBytes))
                png_error (png, "unexpected row layout");

            for (int y = 0; y < static_cast<int> (height); ++y)
            {
                auto* line = pixels->getLinePointer (y);
                png_read_row (png, line, nullptr);
                if (hasAlpha)
                {
                    auto* pixel = reinterpret_cast<juce::PixelARGB*> (line);
                    for (png_uint_32 x = 0; x < width; ++x)
                        if (pixel[x].getAlpha() != 0xff)
                            pixel[x].premultiply();
                }
            }
            png_read_end (png, nullptr);
            pixels.reset();
        }
    };

    bool readInto (Decoder& decoder, Source& source)
    {
        if (setjmp (png_jmpbuf (decoder.png)) != 0)
            return false;
        decoder.read (source);
        return true;
    }
} // namespace

juce::Image decodePicture (const void* png, size_t size)
{
    Decoder decoder;
    if (decoder.png == nullptr || decoder.info == nullptr || png == nullptr)
        return {};
    Source source { static_cast<const png_byte*> (png), size, 0 };
    if (! readInto (decoder, source))
        return {};
    return decoder.image;
}

juce::int64 pictureCacheKey (const char* png)
{
    return static_cast<juce::int64> (reinterpret_cast<juce::pointer_sized_int> (png));
}

juce::Image cachedPicture (const char* png, int size)
{
    auto image = juce::ImageCache::getFromHashCode (pictureCacheKey (png));
    if (image.isNull() && size > 0)
    {
        image = decodePicture (png, static_cast<size_t> (size));
        if (image.isValid())
            juce::ImageCache::addImageToCache (image, pictureCacheKey (png));
    }
    return image;
}
} // namespace quillfern::pictures
