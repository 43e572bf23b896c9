#pragma once

#include <juce_core/juce_core.h>

class QuillfernAudioProcessor;

namespace quillfern::render
{

// Reads a saved-state block from a file (the bytes a host keeps in its
// project for the plug-in) and checks that the plug-in's own restore path
// takes at least one setting from it. Nothing is applied here; a block that
// fails gives one line naming the file.
juce::Result readProjectState (const juce::File& file, juce::MemoryBlock& state);

// Writes the processor's saved state to a file, complete or not at all.
juce::Result writeProjectState (QuillfernAudioProcessor& processor, const juce::File& file, bool replaceExisting);

} // namespace quillfern::render
