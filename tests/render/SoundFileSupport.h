#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <optional>

namespace quillfern::render::testing
{

// Writes audio through libsndfile in any format it writes (SF_FORMAT_*);
// false if it cannot.
bool writeSoundFile (const juce::File& file, const juce::AudioBuffer<float>& audio, int sampleRate, int format);

struct SoundFileContents
{
    int format = 0; // SF_FORMAT_*
    int sampleRate = 0;
    juce::AudioBuffer<float> audio;
};

// Everything libsndfile reads from a file, or nothing if it cannot open it.
std::optional<SoundFileContents> readSoundFile (const juce::File& file);

} // namespace quillfern::render::testing
