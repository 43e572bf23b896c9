#pragma once

#include "render/read/ChunkLayout.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <vector>

namespace quillfern::render
{

// One chunk as it lies in a file.
struct Chunk
{
    std::array<unsigned char, 16> rawId {}; // as the file has it: 4 characters, or a W64's GUID
    char id[5] {};                          // its four characters ("" for a W64 GUID of another kind)
    juce::int64 at = 0;                     // where its header starts
    juce::int64 bodyAt = 0;                 // where its contents start
    juce::uint64 declared = 0;              // the contents' size as the file says (an RF64's from ds64)
    juce::int64 size = 0;                   // of which the file holds
    bool lengthUnwritten = false;           // a data chunk whose length was never filled in: it runs to the end

    bool is (const char* fourCharacters) const noexcept;
    bool cutShort() const noexcept { return declared > static_cast<juce::uint64> (size); }
};

// The chunks of a RIFF/WAVE, RF64, BW64, W64 or AIFF/AIFF-C file, in order,
// from its headers alone: sizes are never believed beyond the file, and the
// walk stops at the first chunk that runs past its end.
struct ChunkMap
{
    ChunkFamily family = ChunkFamily::riff;
    std::vector<Chunk> chunks;

    const ChunkLayout& layout() const { return layoutOf (family); }
    const Chunk* find (const char* id) const;
    int count (const char* id) const;
    const Chunk* audio() const { return find (layout().audioId); }
};

// Nothing for a file of any other kind.
std::optional<ChunkMap> readChunkMap (juce::InputStream& stream);

// The first `size` bytes at `at`, or nothing if the file holds fewer.
std::optional<juce::MemoryBlock> readBytes (juce::InputStream& stream, juce::int64 at, juce::int64 size);

// A chunk's whole contents, if the file holds them all and they are at most
// `most` bytes.
std::optional<juce::MemoryBlock> readChunkBody (juce::InputStream& stream, const Chunk& chunk, juce::int64 most);

} // namespace quillfern::render
