#pragma once

#include "render/read/ChunkMetadata.h"

#include <sndfile.h>

#include <optional>
#include <vector>

namespace quillfern::render
{

// Cue points with their names, read from a file's own chunks rather than
// through libsndfile, which reads at most 100 and no names: a RIFF file's
// `cue ` chunk with the labels (`labl`) of its `LIST`/`adtl` chunk, or an
// AIFF's markers but those its instrument's loops point at. Nothing when the
// file has no cue chunk or markers.
std::optional<std::vector<SF_CUE_POINT>> cuesFromChunks (const ChunkMetadata& chunks);

// The contents of a `LIST` chunk of type `adtl` labelling each named cue;
// empty when no cue has a name.
juce::MemoryBlock cueLabelsBody (const std::vector<SF_CUE_POINT>& cues);

} // namespace quillfern::render
