/*
 * Holds the table of how each family frames its chunks, and recognises a family from a file's
 * first bytes. The W64 ids are built from four characters and a shared suffix, both for detection
 * here and for callers that need one 16-byte form of an id.
 */
#include "render/read/ChunkLayout.h"

#include <cstring>

namespace quillfern::render
{

namespace
{
    constexpr unsigned char w64Suffix[12] = { 0xf3, 0xac, 0xd3, 0x11, 0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a };
    // Stored whole because its last twelve bytes differ from w64Suffix, so w64IdOf cannot build
    // it.
    constexpr unsigned char w64Riff[16] = { 'r',  'i',  'f',  'f',  0x2e, 0x91, 0xcf, 0x11,
                                            0xa5, 0xd6, 0x28, 0xdb, 0x04, 0xc1, 0x00, 0x00 };

    // family, name, id, size, big-endian, alignment, size counts header,
    // first chunk, file size at, its width, what it leaves out, audio
    const ChunkLayout layouts[] = {
        { ChunkFamily::riff, "WAV", 4, 4, false, 2, false, 12, 4, 4, 8, "data" },
        { ChunkFamily::rf64, "RF64", 4, 4, false, 2, false, 12, 20, 8, 8, "data" },
        { ChunkFamily::w64, "W64", 16, 8, false, 8, true, 40, 16, 8, 0, "data" },
        { ChunkFamily::aiff, "AIFF", 4, 4, true, 2, false, 12, 4, 4, 8, "SSND" },
    };
} // namespace

const ChunkLayout& layoutOf (ChunkFamily family)
{
    // The enum value is the row index, so the rows must stay in the order of ChunkFamily.
    return layouts[static_cast<int> (family)];
}

std::array<unsigned char, 16> w64IdOf (const char* fourCharacters)
{
    std::array<unsigned char, 16> id {};
    std::memcpy (id.data(), fourCharacters, 4);
    std::memcpy (id.data() + 4, w64Suffix, sizeof (w64Suffix));
    return id;
}

std::optional<ChunkFamily> familyOfHeader (const void* header, size_t size)
{
    const auto* bytes = static_cast<const char*> (header);
    // Checks the length first, so a short header fails to match instead of being read past its
    // end: "RIFF" with "WAVE" needs 12 bytes, a W64 all 40.
    const auto is = [&] (size_t at, const void* expected, size_t length)
    { return size >= at + length && std::memcmp (bytes + at, expected, length) == 0; };

    if (is (8, "WAVE", 4))
    {
        if (is (0, "RIFF", 4))
            return ChunkFamily::riff;

        if (is (0, "RF64", 4) || is (0, "BW64", 4))
            return ChunkFamily::rf64;
    }

    if (is (0, "FORM", 4) && (is (8, "AIFF", 4) || is (8, "AIFC", 4)))
        return ChunkFamily::aiff;

    if (is (0, w64Riff, 16) && is (24, w64IdOf ("wave").data(), 16))
        return ChunkFamily::w64;

    return std::nullopt;
}

} // namespace quillfern::render
