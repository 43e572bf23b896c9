#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <optional>

namespace quillfern::render::testing
{

// Decaying tone bursts every 100 ms, pitched differently on each channel, so
// that the effect has hits to work on.
juce::AudioBuffer<float> makeBursts (int numChannels, int numSamples, double sampleRate);

// Writes a PCM (16 or 24 bits) or float (32 bits) WAV, failing the test if it cannot.
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample);

struct WavContents
{
    double sampleRate;
    unsigned int bitsPerSample;
    bool isFloat;
    juce::AudioBuffer<float> audio;
};

std::optional<WavContents> readWav (const juce::File& file);

// Index of the first sample frame where the buffers differ, or -1 when they
// hold the same samples bit for bit.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

// Everything in the folder, hidden files included, as one sorted list.
juce::String filesUnder (const juce::File& folder);

// A fresh folder per test, removed afterwards, and a message thread.
class RenderFolder : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    const juce::ScopedJuceInitialiser_GUI messageThread;
    juce::File folder;
};

} // namespace quillfern::render::testing
