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

// Why a block's values are refused where the command line would refuse them
// (Depth or Snap not a plain number from 0 to 1, Enable not 0 or 1), naming
// the attribute; empty when every value it carries is one --depth, --snap or
// --bypass could give. (A host's block is restored by the plug-in's own,
// forgiving rules; a block given to this tool is a command, and a typo in it
// must not render silently with other settings.)
juce::String whyStateValuesRefused (const juce::File& file, const juce::MemoryBlock& state);

// Writes the processor's saved state to a file, complete or not at all.
juce::Result writeProjectState (QuillfernAudioProcessor& processor, const juce::File& file, bool replaceExisting);

} // namespace quillfern::render
