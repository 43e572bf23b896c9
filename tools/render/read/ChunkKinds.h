#pragma once

#include "render/read/ChunkLayout.h"

#include <juce_core/juce_core.h>

namespace quillfern::render
{

// What becomes of a chunk when a file is rendered into its own family.
enum class ChunkFate
{
    carried, // goes into the output byte for byte
    rebuilt, // describes the audio (format, sizes): the output has its own
    filler,  // room kept for later (JUNK, PAD, FLLR): dropped, as it holds nothing
    outdated // numbers about the input's audio that the render changes (PEAK, levl): dropped, and said
};

// What a chunk holds, as the summary counts it.
struct ChunkKind
{
    juce::String name; // "cue points", "iXML", "chunk 'abcd'"
    juce::String key;  // for JSON: "cuePoints", "iXML", "chunk:abcd"
    int count = 1;     // items in it: cues, loops, tags
};

ChunkFate fateOf (ChunkFamily family, const char* id);

// What the chunk `id`, whose contents are `body`, holds in a file of `family`.
ChunkKind kindOf (ChunkFamily family, const char* id, const juce::MemoryBlock& body);

} // namespace quillfern::render
