#pragma once

// A VST3 host for tests, on the framework's own VST3 hosting: loads a built
// bundle as a host does (factory, component, controller), and renders planar
// audio through it in either precision.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>
#include <vector>

namespace quillfern::test
{

// What the bundle's factory lists (empty when it cannot be read).
juce::OwnedArray<juce::PluginDescription> describeVst3 (const juce::String& bundlePath);

// A new instance of the bundle's one effect; null with `error` set on failure.
std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::String& bundlePath, juce::String& error);

// The effect's class ID in hex, as hosts write it.
std::string vst3ClassId (const juce::String& bundlePath);

// Renders `input` through `plugin` in blocks of `blockSize`, after preparing it
// in the given precision; the plug-in's parameters are left as they are.
template <typename Sample>
std::vector<std::vector<Sample>> renderThroughVst3 (juce::AudioPluginInstance& plugin,
                                                    const std::vector<std::vector<float>>& input, double sampleRate,
                                                    int blockSize);

} // namespace quillfern::test
