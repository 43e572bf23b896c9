#pragma once

#include "render/read/TagChunks.h"
#include "render/write/MetadataOutcome.h"
#include "render/write/OutputFormat.h"

#include <juce_core/juce_core.h>

#include <sndfile.h>

#include <optional>
#include <string>
#include <vector>

namespace quillfern::render
{

// The kinds of what a file carries beside its audio, as the summary names them.
enum class MetadataKind
{
    timeReference, // broadcast info: the timeline position and the take's description
    cuePoints,
    loops, // loop points and the root note
    tags   // title, artist, comment and the like
};

constexpr MetadataKind allMetadataKinds[] = { MetadataKind::timeReference, MetadataKind::cuePoints, MetadataKind::loops,
                                              MetadataKind::tags };

// "time reference and description", "cue points", "loop points and root note", "tags"
juce::String metadataKindName (MetadataKind kind);

// "timeReference", "cuePoints", "loops", "tags" (for JSON)
juce::String metadataKindKey (MetadataKind kind);

// What a file carries beside its audio, as libsndfile reads it.
struct FileMetadata
{
    std::optional<SF_BROADCAST_INFO> broadcast;
    std::vector<SF_CUE_POINT> cues;
    std::optional<SF_INSTRUMENT> instrument;
    std::vector<std::pair<int, std::string>> tags; // SF_STR_* and its text

    // Every tag the input holds as it names them, those with no field among
    // them; empty when `tags` are all it holds.
    std::vector<NamedTag> namedTags;

    bool has (MetadataKind kind) const;

    // Whether `other` holds this kind exactly as this does: the same time
    // reference and description, cue positions, root note and loops, tag texts.
    bool sameAs (const FileMetadata& other, MetadataKind kind) const;
};

FileMetadata readMetadata (SNDFILE* file);

// Hands libsndfile what it writes into `container` itself (an AIFF's loops
// and cues excepted: see AiffInstrumentChunks.h); must come before the first
// sample is written.
void offerMetadata (SNDFILE* file, Container container, const FileMetadata& metadata);

// Compares what the input carried with what the written file reads back as,
// kind by kind, counting cues and tags; a tag that did not come through is
// named with why: no counterpart in the output, too long for it, or changed.
MetadataOutcome compareMetadata (const FileMetadata& input, const FileMetadata& written, Container container);

// Everything the input carried, dropped because the user asked for a clean file.
MetadataOutcome metadataDroppedOnRequest (const FileMetadata& input);

} // namespace quillfern::render
