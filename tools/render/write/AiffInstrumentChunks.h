#pragma once

#include "render/read/FileMetadata.h"

#include <juce_core/juce_core.h>

namespace quillfern::render
{

// An AIFF keeps loops as an instrument chunk (INST) whose sustain and release
// loops point at markers (MARK), which also hold the cue points. libsndfile
// reads both but writes neither, so they are made here, to be appended to a
// finished AIFF (see ChunkWriter.h).

// The MARK chunk for the cues (with their names) and the first two loops, and
// the INST chunk for the loops and the root note; empty when there is neither
// instrument nor cue to write.
juce::MemoryBlock aiffInstrumentChunks (const FileMetadata& metadata);

} // namespace quillfern::render
