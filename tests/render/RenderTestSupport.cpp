#include "RenderTestSupport.h"

#include <cmath>
#include <memory>

namespace quillfern::render::testing
{

juce::AudioBuffer<float> makeBursts (int numChannels, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> audio (numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = std::fmod (i / sampleRate, 0.1);
            const auto frequency = 220.0 + 110.0 * channel;
            const auto value =
                0.4 * std::sin (juce::MathConstants<double>::twoPi * frequency * t) * std::exp (-t / 0.02);
            audio.setSample (channel, i, static_cast<float> (value));
        }
    }

    return audio;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample)
{
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr) << file.getFullPathName();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        stream.get(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), bitsPerSample, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

std::optional<WavContents> readWav (const juce::File& file)
{
    auto stream = file.createInputStream();

    if (stream == nullptr)
        return std::nullopt;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));

    if (reader == nullptr)
        return std::nullopt;

    const auto numChannels = static_cast<int> (reader->numChannels);
    WavContents contents { reader->sampleRate, reader->bitsPerSample, reader->usesFloatingPointData,
                           juce::AudioBuffer<float> (numChannels, static_cast<int> (reader->lengthInSamples)) };

    if (! reader->read (contents.audio.getArrayOfWritePointers(), numChannels, 0, contents.audio.getNumSamples()))
        return std::nullopt;

    return contents;
}

int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return 0;

    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            if (a.getSample (channel, i) != b.getSample (channel, i))
                return i;

    return -1;
}

juce::String filesUnder (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        names.add (file.getRelativePathFrom (folder));

    names.sort (false);
    return names.joinIntoString (", ");
}

void RenderFolder::SetUp()
{
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                 .getNonexistentChildFile ("quillfern-render-test", "");
    ASSERT_TRUE (folder.createDirectory());
}

void RenderFolder::TearDown()
{
    folder.deleteRecursively();
}

} // namespace quillfern::render::testing
