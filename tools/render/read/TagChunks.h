#pragma once

#include "render/read/ChunkMetadata.h"
#include "render/write/OutputFormat.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace quillfern::render
{

// Tags where a file's chunks or blocks hold them: a RIFF file's LIST/INFO
// items, an AIFF's text chunks (NAME, AUTH, "(c) ", ANNO), a FLAC's Vorbis
// comments; and, by one table, the libsndfile field (SF_STR_*) each maps to.

// A tag as its file names it ("INAM", "NAME", "TITLE"), the field it maps to
// (0 for none: "IKEY", "DESCRIPTION") and its text.
struct NamedTag
{
    juce::String name;
    int field = 0;
    std::string text;
};

// Every tag a file's chunks hold, in the file's order; nothing when it has no
// chunk of tags. Read here because libsndfile drops every tag of a WAV whose
// INFO holds one long text (a comment of a few KiB), and reads the zero that
// ends an AIFF's text as a '.'.
std::optional<std::vector<NamedTag>> tagsFromChunks (const ChunkMetadata& chunks);

// Every comment of a FLAC's VORBIS_COMMENT block, in order.
std::vector<NamedTag> tagsFromVorbisComment (const juce::MemoryBlock& body);

// What a field is called where nothing names it otherwise: "software".
juce::String fieldName (int field);

// Whether an output of `container` has a place for a tag of `field`.
bool takesTag (Container container, int field);

// Whether a tag of `field` lives in the family's chunks of tags (an AIFF's
// software does not: libsndfile keeps it in an application chunk).
bool inTextChunks (ChunkFamily family, int field);

// The contents of a LIST chunk of type INFO holding `tags`, for a container
// libsndfile writes no tags into (W64); empty when none has an INFO item.
juce::MemoryBlock infoListBody (const std::vector<std::pair<int, std::string>>& tags);

} // namespace quillfern::render
