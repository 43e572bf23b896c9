#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace quillfern::render
{

// The containers that keep their audio and everything beside it in chunks,
// grouped by how they lay those chunks out.
enum class ChunkFamily
{
    riff, // RIFF/WAVE
    rf64, // RF64/WAVE, and BW64, its broadcast twin
    w64,  // Sony Wave64
    aiff  // FORM/AIFF and FORM/AIFC
};

// How a family frames its chunks: one table row each, so that one reader and
// one writer serve them all.
struct ChunkLayout
{
    ChunkFamily family;
    const char* name;              // "WAV", "RF64", "W64", "AIFF"
    int idWidth;                   // 4 characters, or a W64's 16-byte GUID
    int sizeWidth;                 // 4 or 8 bytes
    bool bigEndian;                // AIFF's numbers
    int alignment;                 // chunks start on multiples of 2, or a W64's 8
    bool sizeCountsHeader;         // a W64's size counts its own id and size
    juce::int64 firstChunkAt;      // after the file's own header
    juce::int64 fileSizeAt;        // where the file's own size is kept (an RF64's in its ds64 chunk)
    int fileSizeWidth;             // 4 or 8 bytes
    juce::int64 fileSizeLeavesOut; // the bytes before it that it does not count: 8, or a W64's 0
    const char* audioId;           // "data" or "SSND"

    int headerSize() const noexcept { return idWidth + sizeWidth; }
};

const ChunkLayout& layoutOf (ChunkFamily family);

// A W64 names a chunk that RIFF names with four characters by those
// characters followed by these twelve bytes.
std::array<unsigned char, 16> w64IdOf (const char* fourCharacters);

// The family of a file from its first 40 bytes (fewer if it is shorter);
// nothing for any other file.
std::optional<ChunkFamily> familyOfHeader (const void* header, size_t size);

} // namespace quillfern::render
