#pragma once

#include <juce_core/juce_core.h>

namespace quillfern::render
{

// The folder a batch renders into: made with any missing folders above it
// when the batch has something to put in it, and taken away again if the
// batch leaves it empty, so that a run that renders nothing leaves nothing.
class OutputFolder
{
public:
    explicit OutputFolder (const juce::File& folder);

    // Makes what is missing; fails, with the system's reason, when it cannot
    // be made or written in.
    juce::Result make();

    // Removes the folders make() created, if nothing was put in them.
    void removeIfLeftEmpty() const;

private:
    juce::File folder;
    juce::Array<juce::File> created; // outermost first
};

} // namespace quillfern::render
