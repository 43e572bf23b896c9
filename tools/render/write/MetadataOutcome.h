#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quillfern::render
{

// Some of a kind that did not come through for one reason, with the fields
// it was in: 8, "without a counterpart in WAV", { "DESCRIPTION", ... }.
struct MetadataLoss
{
    int count = 0;
    juce::String reason;
    juce::StringArray fields;
};

// "8 without a counterpart in WAV: DESCRIPTION, LIBRARY_ID, REPLAYGAIN_TRACK_GAIN,
// REPLAYGAIN_TRACK_PEAK and 4 more"
juce::String lossText (const MetadataLoss& loss);

// What became of one kind of what the input carried beside its audio: how
// many items it held (cues, loops, tags; 1 for a chunk such as iXML) and how
// many of them read back from the written file exactly as they came in.
struct MetadataFate
{
    MetadataFate() = default;

    MetadataFate (juce::String kindName, juce::String kindKey, int items, int itemsKept, juce::String why)
        : name (std::move (kindName)), key (std::move (kindKey)), count (items), kept (itemsKept),
          reason (std::move (why))
    {
    }

    juce::String name; // "cue points", "iXML"
    juce::String key;  // for JSON: "cuePoints", "iXML"
    int count = 1, kept = 0;
    juce::String reason; // why the rest was not kept: "AIFF has no place for it"

    // Where the rest is told apart by why (tags): one entry per reason, and
    // `reason` their lossText joined.
    std::vector<MetadataLoss> losses;
};

// What became of everything the input carried.
struct MetadataOutcome
{
    std::vector<MetadataFate> fates; // in the order first met
    bool droppedOnRequest = false;

    // Adds a fate, or its numbers to one of the same kind (the first reason stays).
    void add (const MetadataFate& fate);
    const MetadataFate* find (const juce::String& key) const;
};

// One line per kind: "cue points: 1000 of 1000 kept", "iXML: kept",
// "iXML: not kept (AIFF has no place for it)",
// "tags: 1 of 5 kept (2 without a counterpart in AIFF: IKEY, IENG; 1 of 8 KiB
// or more, too long for AIFF: ICMT; 1 changed by the writer, which adds its
// own name: ISFT)"; empty when the input carried nothing.
juce::StringArray metadataLines (const MetadataOutcome& outcome);

// {"kept": [{"kind": "cuePoints", "count": 1000}],
//  "dropped": [{"kind": "iXML", "count": 1, "reason": "AIFF has no place for it"},
//              {"kind": "tags", "count": 2, "reason": "without a counterpart in AIFF",
//               "fields": ["IKEY", "IENG"]}]}
juce::var metadataJson (const MetadataOutcome& outcome);

} // namespace quillfern::render
