#pragma once

#include "RenderOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace quillfern::render
{

constexpr int defaultBlockSize = 512;

// Depth and Snap as a freshly made processor has them.
RenderSettings processorDefaults();

// Runs mono or stereo audio, in place, through a freshly prepared processor
// in blocks of at most blockSize samples, as a host would.
juce::Result processAudio (juce::AudioBuffer<float>& audio, double sampleRate, const RenderSettings& settings,
                           int blockSize = defaultBlockSize);

// Writes a 32-bit float WAV. The file appears only once it is complete; on
// failure an existing file of that name is left as it was.
juce::Result writeFloatWav (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& output);

// Reads a WAV, AIFF or FLAC file, processes it and writes the result as with
// writeFloatWav, at the input's sample rate and channel count.
juce::Result renderFile (const juce::File& input, const juce::File& output, const RenderSettings& settings,
                         int blockSize = defaultBlockSize);

} // namespace quillfern::render
