#pragma once

#include "FileMetadata.h"
#include "OutputFormat.h"

#include <juce_core/juce_core.h>

namespace quillfern::render
{

// RF64 and W64 are the WAV layouts for files past 4 GB. libsndfile writes an
// RF64's broadcast info and tags but not its loops or cues, and into a W64 it
// writes none of these; it reads none of them back from either. So the
// chunks a WAV would hold are appended after the audio of the finished file
// here (after an RF64's audio, before a W64's), and read from there here.
//
// An RF64 takes them as RIFF chunks (4-byte id, 32-bit size, even offsets)
// and counts them in its ds64 chunk's 64-bit RIFF size. A W64 takes them
// with 16-byte ids and 64-bit sizes at offsets that are multiples of 8, and
// counts them in its own 64-bit riff size.

// A WAV is written as RF64 until it is known to end under 4 GiB (see
// SoundFileSink.h), so its loops and cues are appended in the same way.

// Whether this container's loops and cues (and a W64's broadcast info) are
// appended here rather than handed to libsndfile.
bool takesLargeWaveChunks (Container container);

// The chunks to append to a finished WAV or RF64 (smpl, cue) or W64 (bext,
// smpl, cue) to carry `metadata`, for audio at `sampleRate`; empty when there
// is nothing to carry.
juce::MemoryBlock largeWaveChunks (Container container, const FileMetadata& metadata, double sampleRate);

// Appends `chunks` after the last chunk of the finished WAV or RF64 in
// `stream`, `length` bytes long, and makes its RIFF size (a WAV's 32 bits, an
// RF64's 64 in its ds64 chunk) count them. False if the stream could not be
// written or a WAV's size would not fit.
bool appendWaveChunks (juce::OutputStream& stream, juce::int64 length, const juce::MemoryBlock& chunks, bool isRf64);

// Whether a W64's data chunk starts at `at` in the first bytes of the file,
// `header`: where a W64's chunks go, since libsndfile reads whatever follows
// a W64's audio as more audio.
bool isW64DataChunkAt (const juce::MemoryBlock& header, juce::int64 at);

// Writes `chunks` into the room left for them at `at` in the finished W64 in
// `stream` and makes its riff size the file's `length`. False if the stream
// could not be written.
bool writeW64Chunks (juce::OutputStream& stream, juce::int64 at, juce::int64 length, const juce::MemoryBlock& chunks);

// Adds what an RF64 or W64 carries in those chunks to `metadata`, for each
// kind that libsndfile found none of. A damaged or foreign file adds what
// can be read safely and nothing more.
void readLargeWaveChunks (Container container, juce::InputStream& stream, FileMetadata& metadata);

} // namespace quillfern::render
