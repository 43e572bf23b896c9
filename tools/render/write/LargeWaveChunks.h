#pragma once

#include "render/read/FileMetadata.h"
#include "render/write/OutputFormat.h"

#include <juce_core/juce_core.h>

namespace quillfern::render
{

// RF64 and W64 are the WAV layouts for files past 4 GB. libsndfile writes an
// RF64's broadcast info and tags but not its loops or cues, and into a W64 it
// writes none of these; it reads none of them back from either. So the
// chunks a WAV would hold are made here, framed as each container frames
// them (see ChunkWriter.h), to go after an RF64's audio and before a W64's,
// and read from there here.

// A WAV is written as RF64 until it is known to end under 4 GiB (see
// SoundFileSink.h), so its loops and cues are appended in the same way.

// Whether this container's loops and cues (and a W64's broadcast info) are
// appended here rather than handed to libsndfile.
bool takesLargeWaveChunks (Container container);

// The chunks to append to a finished WAV or RF64 (smpl, cue) or W64 (bext,
// smpl, cue) to carry `metadata`, for audio at `sampleRate`; empty when there
// is nothing to carry.
juce::MemoryBlock largeWaveChunks (Container container, const FileMetadata& metadata, double sampleRate);

// Adds what an RF64 or W64 carries in those chunks to `metadata`, for each
// kind that libsndfile found none of. A damaged or foreign file adds what
// can be read safely and nothing more.
void readLargeWaveChunks (Container container, juce::InputStream& stream, FileMetadata& metadata);

} // namespace quillfern::render
