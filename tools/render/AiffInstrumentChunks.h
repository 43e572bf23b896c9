#pragma once

#include "FileMetadata.h"

#include <juce_core/juce_core.h>

namespace quillfern::render
{

// An AIFF keeps loops as an instrument chunk (INST) whose sustain and release
// loops point at markers (MARK), which also hold the cue points. libsndfile
// reads both but writes neither, so they are appended to a finished AIFF here.

// The MARK and INST chunks for the first two loops, the root note and the
// cues; empty when there is no instrument to write.
juce::MemoryBlock aiffInstrumentChunks (const FileMetadata& metadata);

// Appends `chunks` after the last chunk of the finished AIFF in `stream`,
// `length` bytes long, and makes the FORM size count them. False if the
// stream could not be written.
bool appendAiffChunks (juce::OutputStream& stream, juce::int64 length, const juce::MemoryBlock& chunks);

} // namespace quillfern::render
