#include "RenderTestSupport.h"
#include "SparseImage.h"
#include "SoundFileSupport.h"

#include "render/write/LargeWaveChunks.h"
#include "render/process/Renderer.h"
#include "render/write/SoundFileSink.h"
#include "render/write/WrittenAudioCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

using namespace quillfern::render;
using namespace quillfern::render::testing;

namespace
{

constexpr double rate = 48000.0;
constexpr juce::int64 fourGiB = juce::int64 (1) << 32;

// A sampler's loop and a cue, for chunks that follow (or, in a W64, precede) the audio.
FileMetadata loopAndCue()
{
    FileMetadata metadata;
    SF_INSTRUMENT instrument {};
    instrument.basenote = 60;
    instrument.loop_count = 1;
    instrument.loops[0] = { SF_LOOP_FORWARD, 100, 200, 0 };
    metadata.instrument = instrument;
    SF_CUE_POINT cue {};
    cue.sample_offset = 50;
    metadata.cues.push_back (cue);
    return metadata;
}

// Writes `frames` frames of stereo float silence, in large blocks; false once a block is refused.
bool writeSilence (SoundFileSink& sink, juce::int64 frames)
{
    juce::AudioBuffer<float> block (2, 1 << 16);
    block.clear();

    for (juce::int64 done = 0; done < frames;)
    {
        const auto length = static_cast<int> (std::min<juce::int64> (frames - done, block.getNumSamples()));
        juce::AudioBuffer<float> part (block.getArrayOfWritePointers(), 2, length);

        if (! sink.write (part))
            return false;

        done += length;
    }

    return true;
}

// Past 4 GiB a WAV becomes an RF64 whose 64-bit sizes count its audio and
// the chunks after it, and an RF64 and a W64 stay what they are; the header
// reads back as exactly the frames written. Under 4 GiB a WAV stays a plain
// WAV.
TEST (LargeOutput, PastFourGibibytesAWavBecomesRf64AndEveryHeaderHoldsTheFrames)
{
    struct Case
    {
        Container container;
        juce::int64 frames;
        const char* magic;
        bool grewToRf64;
    };

    const auto past = fourGiB / 8 + 1000; // stereo float: 8 bytes a frame
    const Case cases[] = {
        { Container::wav, 1000, "RIFF", false },
        { Container::wav, past, "RF64", true },
        { Container::rf64, past, "RF64", false },
        { Container::w64, past, "riff", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (containerName (c.container) + ", " + juce::String (c.frames) + " frames");
        SparseImage image;
        const OutputEncoding encoding { c.container, WordLength::float32, {} };
        SoundFileSink sink (std::make_unique<SparseWriter> (image));
        ASSERT_EQ (sink.open (rate, 2, encoding), "");
        const auto chunks = largeWaveChunks (c.container, loopAndCue(), rate);
        sink.setMetadataChunks (chunks);
        ASSERT_TRUE (writeSilence (sink, c.frames));
        ASSERT_TRUE (sink.close());

        EXPECT_EQ (sink.grewToRf64(), c.grewToRf64);
        EXPECT_EQ (image.idAt (0), c.magic);
        const auto check = checkWrittenAudio (std::make_unique<SparseReader> (image), { c.frames, 2, rate });
        EXPECT_TRUE (check.wasOk()) << check.getErrorMessage();

        if (juce::String (c.magic) == "RF64")
        {
            EXPECT_EQ (image.idAt (12), "ds64");
            EXPECT_EQ (image.le64At (20), static_cast<juce::uint64> (image.length - 8)); // counts the chunks
            EXPECT_EQ (image.le64At (28), static_cast<juce::uint64> (c.frames * 8));
            EXPECT_EQ (image.idAt (image.length - static_cast<juce::int64> (chunks.getSize())), "smpl");
        }
        else if (c.container == Container::w64)
        {
            EXPECT_EQ (image.le64At (16), static_cast<juce::uint64> (image.length));
        }
    }
}

// An AIFF's sizes are 32 bits: it is refused before rendering when the
// input says it is too long, and a block that would take it past the limit
// is refused with the limit named, never wrapped.
TEST (LargeOutput, AnAiffIsRefusedPastWhatItsSizesHold)
{
    const OutputEncoding aiff { Container::aiff, WordLength::float32, {} };
    const auto most = mostFramesIn (aiff, 2);
    ASSERT_TRUE (most.has_value());
    EXPECT_LT (*most * 8, fourGiB);
    EXPECT_EQ (whyTooLong (aiff, 2, *most), "");
    EXPECT_TRUE (whyTooLong (aiff, 2, *most + 1).contains ("AIFF holds at most 4 GiB"));
    EXPECT_TRUE (whyTooLong (aiff, 2, *most + 1).contains ("choose --format rf64 or w64"));

    for (const auto container : { Container::wav, Container::rf64, Container::w64, Container::flac })
        EXPECT_EQ (whyTooLong ({ container, WordLength::pcm24, {} }, 2, fourGiB), "") << containerName (container);

    SparseImage image;
    SoundFileSink sink (std::make_unique<SparseWriter> (image));
    ASSERT_EQ (sink.open (rate, 2, aiff), "");
    EXPECT_TRUE (writeSilence (sink, *most));
    EXPECT_FALSE (writeSilence (sink, 1));
    EXPECT_TRUE (sink.getOverLimit().contains ("4 GiB"));
    EXPECT_EQ (sink.getFramesWritten(), *most);
    ASSERT_TRUE (sink.close());

    const auto check = checkWrittenAudio (std::make_unique<SparseReader> (image), { *most, 2, rate });
    EXPECT_TRUE (check.wasOk()) << check.getErrorMessage();
}

// The read-back fails whenever the header holds other frames, channels or
// rate than were rendered: a length wrapped at 32 bits reads back short.
TEST (LargeOutput, TheReadBackFailsOnAnyDifferenceFromWhatWasRendered)
{
    SparseImage image;
    SoundFileSink sink (std::make_unique<SparseWriter> (image));
    ASSERT_EQ (sink.open (rate, 2, { Container::wav, WordLength::pcm16, {} }), "");
    ASSERT_TRUE (writeSilence (sink, 4800));
    ASSERT_TRUE (sink.close());

    const AudioShape claims[] = {
        { 4800 + fourGiB / 4, 2, rate }, // what a wrapped 16-bit stereo length would hide
        { 4800, 1, rate },
        { 4800, 2, 44100.0 },
    };

    EXPECT_TRUE (checkWrittenAudio (std::make_unique<SparseReader> (image), { 4800, 2, rate }).wasOk());

    for (const auto& claim : claims)
    {
        const auto check = checkWrittenAudio (std::make_unique<SparseReader> (image), claim);
        EXPECT_FALSE (check.wasOk());
        EXPECT_TRUE (check.getErrorMessage().startsWith ("it reads back as 4800 frames of 2 channels at 48000 Hz"))
            << check.getErrorMessage();
    }
}

using LargeOutputRender = RenderFolder;

// An input whose header promises more than an AIFF holds is refused before
// anything is rendered, with the limit named, and nothing is written.
TEST_F (LargeOutputRender, AnAiffTooLongForItsSizesIsRefusedBeforeRendering)
{
    const auto input = folder.getChildFile ("long.wav");
    ASSERT_TRUE (
        writeSoundFile (input, makeBursts (2, 4800, rate), static_cast<int> (rate), SF_FORMAT_WAV | SF_FORMAT_PCM_16));

    {
        // The data chunk's length, after the 36-byte header and "data", now promises almost 4 GiB.
        juce::FileOutputStream stream (input);
        ASSERT_TRUE (stream.setPosition (40));
        stream.writeInt (static_cast<int> (0xfffffff0u));
    }

    RenderJob job;
    job.input = input;
    job.output = folder.getChildFile ("long.aiff");
    job.format.bits = WordLength::pcm16;
    RenderReport report;
    const auto result = renderFile (job, report);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("AIFF holds at most 4 GiB of audio")) << result.getErrorMessage();
    EXPECT_EQ (filesUnder (folder), "long.wav");
}

} // namespace
