#pragma once

#include "render/read/ChunkKinds.h"
#include "render/read/ChunkReader.h"
#include "render/write/MetadataOutcome.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace quillfern::render
{

// One chunk of what a file carries beside its audio, whole.
struct CarriedChunk
{
    char id[5] {};
    std::array<unsigned char, 16> rawId {}; // a W64's GUID as the file has it
    juce::MemoryBlock body;
    bool beforeAudio = true; // where it lay: before the audio chunk or after it
};

// Everything a RIFF-family or AIFF file carries beside its audio, at chunk
// level and in the file's order, so that it can go into another file of its
// family byte for byte; and what of it does not go (outdated numbers, chunks
// too large to hold in memory, chunks cut short by the file's end).
struct ChunkMetadata
{
    ChunkFamily family = ChunkFamily::riff;
    std::vector<CarriedChunk> chunks;
    std::vector<MetadataFate> dropped; // PEAK and levl, whose numbers the render changes; chunks cut short or too large
};

// The largest chunk carried whole; one larger is named as not kept.
constexpr juce::int64 largestCarriedChunk = juce::int64 (64) << 20;

// Nothing for a file that is not of the RIFF family or AIFF.
std::optional<ChunkMetadata> readChunkMetadata (juce::InputStream& stream);

// Whether chunks of `from` can go into a file of `to` as they are: within the
// RIFF family (WAV, RF64, W64) or from AIFF to AIFF.
bool sameChunkFamily (ChunkFamily from, ChunkFamily to);

// The chunks framed for a file of `family`, those before the audio or those
// after it. A W64 GUID of no four-character form goes only into a W64.
juce::MemoryBlock frameChunks (const std::vector<CarriedChunk>& chunks, ChunkFamily family, bool beforeAudio);

// Whether each carried chunk reads back from the written file, `written`,
// byte for byte, counted by kind, with what was dropped on reading.
MetadataOutcome compareChunks (const ChunkMetadata& carried, const std::optional<ChunkMetadata>& written);

} // namespace quillfern::render
