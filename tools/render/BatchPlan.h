#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quillfern::render
{

// Which file renders to which, for --output-dir.
struct BatchPlan
{
    struct Entry
    {
        juce::File input, output;
    };

    std::vector<Entry> entries;
    juce::StringArray problems; // one line each, naming the input at fault
};

// Each input file renders to a WAV of the same name in `outputDir`; a folder
// contributes its WAV, AIFF and FLAC files (not those of its subfolders), in
// name order. An empty folder, or a second input that would write the same
// output as an earlier one, is a problem, and the other inputs still render.
// A file that does not exist is left in the plan: rendering reports it.
BatchPlan planBatch (const juce::Array<juce::File>& inputs, const juce::File& outputDir);

} // namespace quillfern::render
