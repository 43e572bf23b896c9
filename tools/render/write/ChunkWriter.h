#pragma once

#include "render/read/ChunkLayout.h"

#include <juce_core/juce_core.h>

namespace quillfern::render
{

// One chunk framed as `family` frames it: id, size, contents and the padding
// to the next chunk's start.
void writeChunk (juce::MemoryOutputStream& out, ChunkFamily family, const char* id, const juce::MemoryBlock& body);

// The same with a W64's id as it is, whatever its form: for a W64 only.
void writeChunk (juce::MemoryOutputStream& out, ChunkFamily family, const std::array<unsigned char, 16>& rawId,
                 const juce::MemoryBlock& body);

// Sets the file's own size, for a file `fileLength` bytes long: a WAV's or
// an AIFF's 32 bits (false if it does not fit), an RF64's 64 in its ds64
// chunk, a W64's 64.
bool setFileSize (juce::OutputStream& stream, ChunkFamily family, juce::int64 fileLength);

// Appends framed `chunks` after the last chunk of the finished file in
// `stream`, `length` bytes long, and makes the file's size count them.
// False if the stream could not be written or the size does not fit.
bool appendChunks (juce::OutputStream& stream, ChunkFamily family, juce::int64 length, const juce::MemoryBlock& chunks);

// Writes framed `chunks` into room left for them at `at` in the finished
// file, `fileLength` bytes long with them, and sets its size.
bool placeChunks (juce::OutputStream& stream, ChunkFamily family, juce::int64 at, juce::int64 fileLength,
                  const juce::MemoryBlock& chunks);

} // namespace quillfern::render
