#include "render/DemoPattern.h"
#include "render/RenderOptions.h"
#include "render/Renderer.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

using namespace quillfern::render;

namespace
{

juce::String joined (const std::vector<const char*>& arguments)
{
    juce::StringArray strings;

    for (const auto* argument : arguments)
        strings.add (argument);

    return strings.joinIntoString (" ");
}

juce::StringArray toStringArray (const std::vector<const char*>& arguments)
{
    juce::StringArray strings;

    for (const auto* argument : arguments)
        strings.add (argument);

    return strings;
}

TEST (RenderOptions, AcceptsWellFormedArguments)
{
    struct Case
    {
        std::vector<const char*> arguments;
        RenderCommand command;
        std::optional<float> depth, snap;
        bool bypass;
        const char* input;
        const char* output;
    };

    const std::optional<float> unset;
    const Case cases[] = {
        { {}, RenderCommand::renderDemo, unset, unset, false, "", "" },
        { { "--depth", "0.7" }, RenderCommand::renderDemo, 0.7f, unset, false, "", "" },
        { { "in.wav", "out.wav" }, RenderCommand::renderFile, unset, unset, false, "in.wav", "out.wav" },
        { { "--depth", "0.5", "--snap", "1", "--bypass", "in.wav", "out.wav" },
          RenderCommand::renderFile, 0.5f, 1.0f, true, "in.wav", "out.wav" },
        { { "in.wav", "--depth=0", "out.wav", "--snap=.25" },
          RenderCommand::renderFile, 0.0f, 0.25f, false, "in.wav", "out.wav" },
        { { "--depth", "0.2", "--depth", "1e-1", "a b.wav", "/tmp/c.wav" },
          RenderCommand::renderFile, 0.1f, unset, false, "a b.wav", "/tmp/c.wav" },
        { { "--snap", "0", "--", "-in.wav", "--bypass" },
          RenderCommand::renderFile, unset, 0.0f, false, "-in.wav", "--bypass" },
        { { "--help" }, RenderCommand::showHelp, unset, unset, false, "", "" },
        { { "in.wav", "-h", "--no-such-option" }, RenderCommand::showHelp, unset, unset, false, "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (joined (c.arguments));
        const auto parsed = parseRenderOptions (toStringArray (c.arguments));
        ASSERT_TRUE (parsed.options.has_value()) << parsed.error;
        const auto& options = *parsed.options;

        EXPECT_EQ (options.command, c.command);

        if (c.command == RenderCommand::showHelp)
            continue;

        EXPECT_EQ (options.settings.depth, c.depth);
        EXPECT_EQ (options.settings.snap, c.snap);
        EXPECT_EQ (options.settings.bypass, c.bypass);
        EXPECT_EQ (options.inputPath, juce::String (c.input));
        EXPECT_EQ (options.outputPath, juce::String (c.output));
    }
}

TEST (RenderOptions, RejectsMalformedArgumentsNamingTheCulprit)
{
    struct Case
    {
        std::vector<const char*> arguments;
        const char* culprit;
    };

    const Case cases[] = {
        { { "in.wav" }, "INPUT" },
        { { "a.wav", "b.wav", "c.wav" }, "INPUT" },
        { { "in.wav", "out.wav", "--depth" }, "--depth" },
        { { "--snap", "loud", "in.wav", "out.wav" }, "loud" },
        { { "--depth", "1.5", "in.wav", "out.wav" }, "1.5" },
        { { "--depth", "-0.1", "in.wav", "out.wav" }, "-0.1" },
        { { "--depth", "nan", "in.wav", "out.wav" }, "nan" },
        { { "--depth", "0.5x", "in.wav", "out.wav" }, "0.5x" },
        { { "--depth", "0,5", "in.wav", "out.wav" }, "0,5" },
        { { "--snap=", "in.wav", "out.wav" }, "--snap" },
        { { "--loud", "in.wav", "out.wav" }, "--loud" },
        { { "-d", "0.5", "in.wav", "out.wav" }, "-d" },
        { { "--bypass=yes", "in.wav", "out.wav" }, "--bypass" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (joined (c.arguments));
        const auto parsed = parseRenderOptions (toStringArray (c.arguments));

        EXPECT_FALSE (parsed.options.has_value());
        EXPECT_TRUE (parsed.error.contains (c.culprit)) << parsed.error;
        EXPECT_FALSE (parsed.error.containsChar ('\n')) << parsed.error;
    }
}

TEST (DemoPattern, IsRepeatableStereoWithHeadroom)
{
    const auto first = makeDemoPattern();
    const auto second = makeDemoPattern();
    const auto length = first.getNumSamples();

    ASSERT_EQ (first.getNumChannels(), 2);
    EXPECT_EQ (length, juce::roundToInt (4.0 * demoSampleRate)); // two bars at 120 bpm
    EXPECT_NEAR (juce::Decibels::gainToDecibels (first.getMagnitude (0, length)), -6.0f, 0.1f);

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_GT (first.getRMSLevel (channel, 0, length), 0.01f);
        EXPECT_TRUE (std::equal (first.getReadPointer (channel), first.getReadPointer (channel) + length,
                                 second.getReadPointer (channel)));
    }
}

// Decaying tone bursts every 100 ms, pitched differently on each channel, so
// that the effect has hits to work on.
juce::AudioBuffer<float> makeBursts (int numChannels, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> audio (numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = std::fmod (i / sampleRate, 0.1);
            const auto frequency = 220.0 + 110.0 * channel;
            const auto value = 0.4 * std::sin (juce::MathConstants<double>::twoPi * frequency * t) * std::exp (-t / 0.02);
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
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()),
                             bitsPerSample, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

struct WavContents
{
    double sampleRate;
    unsigned int bitsPerSample;
    bool isFloat;
    juce::AudioBuffer<float> audio;
};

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

// Index of the first sample frame where the buffers differ, or -1 when they
// hold the same samples bit for bit.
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

// Everything in the folder, hidden files included, as one sorted list.
juce::String filesUnder (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        names.add (file.getRelativePathFrom (folder));

    names.sort (false);
    return names.joinIntoString (", ");
}

class RenderFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("quillfern-render-test", "");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    const juce::ScopedJuceInitialiser_GUI messageThread;
    juce::File folder;
};

TEST_F (RenderFile, WritesFloatWavLikeTheInputAndBypassLeavesItUntouched)
{
    struct Case
    {
        int numChannels;
        double sampleRate;
        int numSamples; // not a whole number of blocks
        RenderSettings settings;
    };

    const std::optional<float> unset;
    const Case cases[] = {
        { 1, 44100.0, 10007, { unset, unset, false } },
        { 1, 44100.0, 10007, { unset, unset, true } },
        { 2, 96000.0, 20011, { 0.8f, 0.9f, false } },
        { 2, 96000.0, 20011, { 0.8f, 0.9f, true } },
    };

    for (size_t index = 0; index < std::size (cases); ++index)
    {
        const auto& c = cases[index];
        SCOPED_TRACE (juce::String (c.numChannels) + " channels, bypass " + (c.settings.bypass ? "on" : "off"));

        const auto caseFolder = folder.getChildFile (juce::String (index));
        ASSERT_TRUE (caseFolder.createDirectory());
        const auto input = caseFolder.getChildFile ("in.wav");
        const auto output = caseFolder.getChildFile ("out.wav");
        writeWav (input, makeBursts (c.numChannels, c.numSamples, c.sampleRate), c.sampleRate, 24);
        ASSERT_TRUE (output.replaceWithText ("an older file, to be replaced"));

        const auto result = renderFile (input, output, c.settings);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

        const auto dry = readWav (input);
        const auto rendered = readWav (output);
        ASSERT_TRUE (dry.has_value());
        ASSERT_TRUE (rendered.has_value());

        EXPECT_TRUE (rendered->isFloat);
        EXPECT_EQ (rendered->bitsPerSample, 32u);
        EXPECT_EQ (rendered->sampleRate, c.sampleRate);
        EXPECT_EQ (rendered->audio.getNumChannels(), c.numChannels);
        EXPECT_EQ (rendered->audio.getNumSamples(), c.numSamples);

        if (c.settings.bypass)
        {
            EXPECT_EQ (firstDifference (rendered->audio, dry->audio), -1);
        }
        else
        {
            // Streaming through the file matches processing in memory, and
            // the effect audibly changed the bursts.
            auto expected = dry->audio;
            ASSERT_TRUE (processAudio (expected, c.sampleRate, c.settings).wasOk());
            EXPECT_EQ (firstDifference (rendered->audio, expected), -1);

            auto change = expected;
            change.addFrom (0, 0, dry->audio, 0, 0, c.numSamples, -1.0f);
            EXPECT_GT (change.getMagnitude (0, 0, c.numSamples), 0.01f);
        }

        EXPECT_EQ (filesUnder (caseFolder), "in.wav, out.wav");
    }
}

TEST_F (RenderFile, FailsWithoutTouchingTheOutput)
{
    writeWav (folder.getChildFile ("stereo.wav"), makeBursts (2, 4800, 48000.0), 48000.0, 24);
    writeWav (folder.getChildFile ("three.wav"), makeBursts (3, 4800, 48000.0), 48000.0, 24);
    ASSERT_TRUE (folder.getChildFile ("text.wav").replaceWithText ("not audio"));
    ASSERT_TRUE (folder.getChildFile ("folder").createDirectory());

    const auto previousOutput = juce::String ("an older file, to be kept");
    const auto output = folder.getChildFile ("out.wav");
    ASSERT_TRUE (output.replaceWithText (previousOutput));
    const auto filesBefore = filesUnder (folder);

    struct Case
    {
        const char* input;
        const char* output;
        const char* culprit;
    };

    const Case cases[] = {
        { "absent.wav", "out.wav", "absent.wav" },
        { "text.wav", "out.wav", "text.wav" },
        { "folder", "out.wav", "folder" },
        { "three.wav", "out.wav", "3 channels" },
        { "stereo.wav", "absent/out.wav", "absent" },
        { "stereo.wav", "folder", "folder" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.input) + " -> " + c.output);

        const auto result = renderFile (folder.getChildFile (c.input), folder.getChildFile (c.output), {});

        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.culprit)) << result.getErrorMessage();
        EXPECT_EQ (output.loadFileAsString(), previousOutput);
        EXPECT_EQ (filesUnder (folder), filesBefore);
    }
}

} // namespace
