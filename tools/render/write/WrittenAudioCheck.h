#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace quillfern::render
{

// What a render put into its output: frames, channels and rate.
struct AudioShape
{
    juce::int64 numFrames = 0;
    int numChannels = 0;
    double sampleRate = 0.0;
};

// Reads the written file's header back through the reader every input goes
// through and fails, with one line (without the file's name), unless it
// holds the frames, channels and rate that were rendered: a size cut short,
// such as a length wrapped at 32 bits, never passes as rendered.
juce::Result checkWrittenAudio (std::unique_ptr<juce::InputStream> written, const AudioShape& rendered);

} // namespace quillfern::render
