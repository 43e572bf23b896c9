#include "RenderTestSupport.h"

#include "render/read/AudioInput.h"
#include "render/process/Renderer.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace quillfern::render;
using namespace quillfern::render::testing;

namespace
{

// Reads a whole stream through AudioInput in blocks, as a render does.
struct ReadBack
{
    juce::AudioBuffer<float> audio;
    juce::Result verdict = juce::Result::ok();
};

std::optional<ReadBack> readThroughInput (const juce::File& file, int blockSize = 500)
{
    juce::String error;
    auto input = AudioInput::open (file.createInputStream(), error);

    if (input == nullptr)
        return std::nullopt;

    juce::AudioBuffer<float> block (input->getNumChannels(), blockSize);
    ReadBack result { juce::AudioBuffer<float> (input->getNumChannels(), 0) };

    for (int got; (got = input->read (block, blockSize)) > 0;)
    {
        const auto start = result.audio.getNumSamples();
        result.audio.setSize (input->getNumChannels(), start + got, true);

        for (int channel = 0; channel < input->getNumChannels(); ++channel)
            result.audio.copyFrom (channel, start, block, channel, 0, got);
    }

    result.verdict = input->finish();
    return result;
}

// What the framework's own readers make of a file.
std::optional<juce::AudioBuffer<float>> readThroughFramework (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return std::nullopt;

    juce::AudioBuffer<float> audio (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));

    if (! reader->read (&audio, 0, audio.getNumSamples(), 0, true, true))
        return std::nullopt;

    return audio;
}

void writeWith (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio, int bits)
{
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), 48000.0, static_cast<unsigned> (audio.getNumChannels()), bits, {}, 0));
    ASSERT_NE (writer, nullptr) << format.getFormatName() << " " << bits;
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

// An RF64 file, which the framework writes only past 4 GiB.
void writeRf64 (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    SF_INFO info {};
    info.samplerate = 48000;
    info.channels = audio.getNumChannels();
    info.format = SF_FORMAT_RF64 | SF_FORMAT_PCM_24;
    auto* out = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    ASSERT_NE (out, nullptr) << sf_strerror (nullptr);
    std::vector<float> interleaved;

    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            interleaved.push_back (audio.getSample (channel, i));

    EXPECT_EQ (sf_writef_float (out, interleaved.data(), audio.getNumSamples()), audio.getNumSamples());
    sf_close (out);
}

void cutTo (const juce::File& file, juce::int64 size)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    bytes.setSize (static_cast<size_t> (size));
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

// Where the size of a WAV file's data chunk is stored.
size_t dataSizeField (const juce::MemoryBlock& bytes)
{
    const auto* begin = static_cast<const char*> (bytes.getData());
    const auto* end = begin + bytes.getSize();
    const char id[] = "data";
    return static_cast<size_t> (std::search (begin, end, id, id + 4) - begin) + 4;
}

// Says "length unknown" in a FLAC file's stream info, as a streaming encoder does.
void forgetFlacLength (juce::MemoryBlock& bytes)
{
    ASSERT_GT (bytes.getSize(), 26u);
    ASSERT_EQ (juce::String (static_cast<const char*> (bytes.getData()), 4), "fLaC");
    auto* info = static_cast<unsigned char*> (bytes.getData());
    info[21] &= 0xf0; // the total sample count's top 4 bits, then 4 bytes
    std::fill_n (info + 22, 4, 0);
}

constexpr int framesWritten = 9600;

} // namespace

// Every file the framework's readers took in renders to the same samples:
// both must agree bit for bit.
TEST_F (RenderFolder, ReadsTheSameSamplesAsTheFrameworkDid)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;

    struct Case
    {
        juce::AudioFormat& format;
        const char* name;
        int bits, channels;
    };

    const Case cases[] = {
        { wav, "8.wav", 8, 2 },     { wav, "16.wav", 16, 1 },   { wav, "24.wav", 24, 2 },
        { wav, "32.wav", 32, 2 },   { aiff, "8.aiff", 8, 1 },   { aiff, "16.aiff", 16, 2 },
        { aiff, "24.aiff", 24, 2 }, { flac, "16.flac", 16, 2 }, { flac, "24.flac", 24, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Full scale and beyond, so that the extremes of each width are read too.
        auto audio = makeBursts (c.channels, framesWritten, 48000.0);
        audio.applyGain (2.6f);
        const auto file = folder.getChildFile (c.name);
        writeWith (c.format, file, audio, c.bits);

        const auto ours = readThroughInput (file);
        const auto theirs = readThroughFramework (file);
        ASSERT_TRUE (ours.has_value() && theirs.has_value());
        EXPECT_TRUE (ours->verdict.wasOk()) << ours->verdict.getErrorMessage();
        EXPECT_EQ (ours->audio.getNumSamples(), framesWritten);
        EXPECT_EQ (firstDifference (ours->audio, *theirs), -1);
    }
}

// A file cut short fails with both lengths in its one line, and nothing is
// written; a file whose length field was never filled in renders what it holds.
TEST_F (RenderFolder, AFileCutShortFailsWithBothLengths)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    const auto audio = makeBursts (2, framesWritten, 48000.0);
    writeWith (wav, folder.getChildFile ("cut.wav"), audio, 24);
    writeWith (aiff, folder.getChildFile ("cut.aiff"), audio, 16);
    writeWith (flac, folder.getChildFile ("cut.flac"), audio, 16);
    writeRf64 (folder.getChildFile ("cut.rf64"), audio);

    // Cut in the middle of the audio data, not on a frame boundary.
    for (const auto* name : { "cut.wav", "cut.aiff", "cut.flac", "cut.rf64" })
        cutTo (folder.getChildFile (name), folder.getChildFile (name).getSize() / 2 + 1);

    writeWith (flac, folder.getChildFile ("open-ended.flac"), audio, 16);
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (folder.getChildFile ("open-ended.flac").loadFileAsData (bytes));
        forgetFlacLength (bytes);
        ASSERT_TRUE (folder.getChildFile ("open-ended.flac").replaceWithData (bytes.getData(), bytes.getSize()));
    }

    // A recorder that stopped before writing the length leaves 0xFFFFFFFF.
    writeWith (wav, folder.getChildFile ("open-ended.wav"), audio, 16);
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (folder.getChildFile ("open-ended.wav").loadFileAsData (bytes));
        ASSERT_LT (dataSizeField (bytes) + 4, bytes.getSize());
        std::fill_n (static_cast<unsigned char*> (bytes.getData()) + dataSizeField (bytes), 4, 0xff);
        ASSERT_TRUE (folder.getChildFile ("open-ended.wav").replaceWithData (bytes.getData(), bytes.getSize()));
    }

    struct Case
    {
        const char* name;
        bool renders;
        juce::int64 framesHeld; // for the cut files: at least this many, fewer than all
    };

    const Case cases[] = {
        { "cut.wav", false, framesWritten / 2 - 100 },  { "cut.aiff", false, framesWritten / 2 - 100 },
        { "cut.rf64", false, framesWritten / 2 - 100 }, { "cut.flac", false, 0 },
        { "open-ended.wav", true, framesWritten },      { "open-ended.flac", true, framesWritten },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto output = folder.getChildFile ("out.wav");
        RenderJob job { folder.getChildFile (c.name), output, {}, true, {}, nullptr, {}, {} };
        RenderReport report;
        const auto result = renderFile (job, report);

        if (c.renders)
        {
            EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
            const auto written = readWav (output);
            ASSERT_TRUE (written.has_value());
            EXPECT_EQ (written->audio.getNumSamples(), c.framesHeld);
            output.deleteFile();
            continue;
        }

        const auto message = result.getErrorMessage();
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (message.contains (c.name)) << message;
        EXPECT_TRUE (message.contains ("promises " + juce::String (framesWritten) + " frames")) << message;
        const auto held = message.fromLastOccurrenceOf ("holds ", false, false).getLargeIntValue();
        EXPECT_GE (held, c.framesHeld) << message;
        EXPECT_LT (held, framesWritten) << message;
        EXPECT_FALSE (message.containsChar ('\n'));
        EXPECT_FALSE (output.exists());
    }
}

// Headers that promise far more than a tiny file holds: the render ends
// with the data, writes no silence and names the file.
TEST_F (RenderFolder, AHeaderThatPromisesTooMuchIsNotBelieved)
{
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    const auto audio = makeBursts (1, 4800, 48000.0);
    const auto big = folder.getChildFile ("huge-length.wav");
    writeWith (wav, big, audio, 16);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (big.loadFileAsData (bytes));
    // Two gigabytes of data promised, and a RIFF size to match.
    const juce::uint32 huge = 0x7ffffff0;
    ASSERT_LT (dataSizeField (bytes) + 4, bytes.getSize());
    std::memcpy (static_cast<char*> (bytes.getData()) + dataSizeField (bytes), &huge, 4);
    std::memcpy (static_cast<char*> (bytes.getData()) + 4, &huge, 4);
    ASSERT_TRUE (big.replaceWithData (bytes.getData(), bytes.getSize()));

    // A FLAC stream of unknown length, its frames overwritten by noise after the header.
    const auto noisy = folder.getChildFile ("noisy.flac");
    writeWith (flac, noisy, makeBursts (2, framesWritten, 48000.0), 16);
    bytes.reset();
    ASSERT_TRUE (noisy.loadFileAsData (bytes));
    juce::Random random (19);

    for (auto i = bytes.getSize() / 3; i < bytes.getSize(); ++i)
        bytes[i] = static_cast<char> (random.nextInt (256));

    forgetFlacLength (bytes);
    ASSERT_TRUE (noisy.replaceWithData (bytes.getData(), bytes.getSize()));

    for (const auto& [file, culprit] : { std::pair { big, "promises 1073741816 frames, the file holds 4800" },
                                         std::pair { noisy, "the decoder rejects its data" } })
    {
        SCOPED_TRACE (file.getFileName());
        const auto output = folder.getChildFile ("out.wav");
        RenderJob job { file, output, {}, true, {}, nullptr, {}, {} };
        RenderReport report;
        const auto result = renderFile (job, report);

        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (file.getFileName())) << result.getErrorMessage();
        EXPECT_TRUE (result.getErrorMessage().contains (culprit)) << result.getErrorMessage();
        EXPECT_FALSE (output.exists());
        EXPECT_EQ (filesUnder (folder), "huge-length.wav, noisy.flac");
    }
}

// Files that other tools read as they are: an AIFF whose sound data starts
// after an offset in its chunk, and a WAV whose lengths were never filled in.
// Both hold 4800 frames of a sawtooth that steps 300 (of 32768) a frame.
TEST_F (RenderFolder, ReadsValidFilesAsOtherToolsDo)
{
    const auto sawtooth = [] (int frame, int channel)
    { return static_cast<float> (((frame * 300 + channel * 7000) % 30000) - 15000) / 32768.0f; };

    for (const auto* name : { "aiff-ssnd-offset.aiff", "wav-data-length-0.wav" })
    {
        SCOPED_TRACE (name);
        const juce::File fixture (juce::String (QUILLFERN_FIXTURES_DIR) + "/" + name);
        const auto read = readThroughInput (fixture);
        ASSERT_TRUE (read.has_value());
        EXPECT_TRUE (read->verdict.wasOk()) << read->verdict.getErrorMessage();
        ASSERT_EQ (read->audio.getNumSamples(), 4800);

        for (int channel = 0; channel < read->audio.getNumChannels(); ++channel)
            for (int i = 0; i < 4800; ++i)
                ASSERT_EQ (read->audio.getSample (channel, i), sawtooth (i, channel)) << "frame " << i;

        const auto output = folder.getChildFile ("out.wav");
        RenderReport report;
        const auto result = renderFile ({ fixture, output, {}, true, {}, nullptr, {}, {} }, report);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (report.numFrames, 4800);
        EXPECT_EQ (readWav (output)->audio.getNumSamples(), 4800);
    }
}
