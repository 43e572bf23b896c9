#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quillfern::render
{

// What became of one kind of what the input carried beside its audio: how
// many items it held (cues, loops, tags; 1 for a chunk such as iXML) and how
// many of them read back from the written file exactly as they came in.
struct MetadataFate
{
    juce::String name; // "cue points", "iXML"
    juce::String key;  // for JSON: "cuePoints", "iXML"
    int count = 1, kept = 0;
    juce::String reason; // why the rest was not kept: "AIFF has no place for it"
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
// "tags: 5 of 7 kept (AIFF has no place for them)"; empty when the input
// carried nothing.
juce::StringArray metadataLines (const MetadataOutcome& outcome);

// {"kept": [{"kind": "cuePoints", "count": 1000}],
//  "dropped": [{"kind": "iXML", "count": 1, "reason": "AIFF has no place for it"}]}
juce::var metadataJson (const MetadataOutcome& outcome);

} // namespace quillfern::render
