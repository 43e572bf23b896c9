#pragma once

#include "render/read/ChunkMetadata.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace quillfern::render
{

// Tags (SF_STR_* and their text) where a file's chunks hold them: a RIFF
// file's LIST/INFO items, an AIFF's text chunks (NAME, AUTH, "(c) ", ANNO).

// The tags a file's chunks hold, in the file's order; nothing when it has no
// chunk of tags. Read here because libsndfile drops every tag of a WAV whose
// INFO holds one long text (a comment of a few KiB), and reads the zero that
// ends an AIFF's text as a '.'.
std::optional<std::vector<std::pair<int, std::string>>> tagsFromChunks (const ChunkMetadata& chunks);

// Whether a tag of `field` lives in the family's chunks of tags (an AIFF's
// software does not: libsndfile keeps it in an application chunk).
bool inTextChunks (ChunkFamily family, int field);

// The contents of a LIST chunk of type INFO holding `tags`, for a container
// libsndfile writes no tags into (W64); empty when none has an INFO item.
juce::MemoryBlock infoListBody (const std::vector<std::pair<int, std::string>>& tags);

} // namespace quillfern::render
