#include "RenderTestSupport.h"
#include "SoundFileSupport.h"

#include "render/AiffInstrumentChunks.h"
#include "render/Renderer.h"

#include <sndfile.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

using namespace quillfern::render;
using namespace quillfern::render::testing;

namespace
{

constexpr int rate = 48000;
constexpr int frames = rate / 2;

// A broadcast take: its place on the timeline (one hour and a bit in
// samples, past 32 bits) and a description, with tags beside it.
FileMetadata broadcastTake()
{
    FileMetadata metadata;
    SF_BROADCAST_INFO info {};
    std::strcpy (info.description, "Scene 12, take 3, boom");
    std::strcpy (info.originator, "Location recorder");
    std::memcpy (info.origination_date, "2026-05-04", 10); // fixed width, no terminator
    std::memcpy (info.origination_time, "14:03:07", 8);
    info.time_reference_low = 0x2f5a1c40u;
    info.time_reference_high = 1;
    info.version = 1;
    metadata.broadcast = info;
    metadata.tags = { { SF_STR_TITLE, "Scene 12 take 3" }, { SF_STR_ARTIST, "Sound department" } };
    return metadata;
}

// A sampler's instrument: two loops, a root note and three cues.
FileMetadata loopedSample()
{
    FileMetadata metadata;
    SF_INSTRUMENT instrument {};
    instrument.basenote = 57;
    instrument.key_lo = 0;
    instrument.key_hi = 127;
    instrument.velocity_lo = 1;
    instrument.velocity_hi = 127;
    instrument.loop_count = 2;
    instrument.loops[0] = { SF_LOOP_FORWARD, 1200, 9600, 0 };
    instrument.loops[1] = { SF_LOOP_FORWARD, 12000, 20400, 0 };
    metadata.instrument = instrument;

    for (const auto offset : { 480u, 4800u, 16000u })
    {
        SF_CUE_POINT cue {};
        cue.indx = static_cast<int32_t> (metadata.cues.size() + 1);
        cue.position = offset;
        cue.sample_offset = offset;
        std::memcpy (&cue.fcc_chunk, "data", 4);
        metadata.cues.push_back (cue);
    }

    return metadata;
}

FileMetadata taggedFlac()
{
    FileMetadata metadata;
    metadata.tags = { { SF_STR_TITLE, "Kick 04" },
                      { SF_STR_ARTIST, "Library team" },
                      { SF_STR_COMMENT, "Close mic, no gate" } };
    return metadata;
}

// Writes a fixture through libsndfile, the metadata set before any sample;
// an AIFF's loops and cues are appended as the renderer appends them.
void writeFixture (const juce::File& file, int format, const FileMetadata& metadata)
{
    const auto isAiff = (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF;
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    ASSERT_NE (handle, nullptr) << sf_strerror (nullptr);
    offerMetadata (handle, isAiff ? Container::aiff : Container::wav, metadata);
    const auto audio = makeBursts (2, frames, rate);
    std::vector<float> interleaved (static_cast<size_t> (2 * frames));

    for (int i = 0; i < frames; ++i)
        for (int channel = 0; channel < 2; ++channel)
            interleaved[static_cast<size_t> (2 * i + channel)] = 0.5f * audio.getSample (channel, i);

    EXPECT_EQ (sf_writef_float (handle, interleaved.data(), frames), frames);
    EXPECT_EQ (sf_close (handle), 0);

    if (isAiff)
    {
        juce::FileOutputStream stream (file);
        EXPECT_TRUE (appendAiffChunks (stream, file.getSize(), aiffInstrumentChunks (metadata)));
    }
}

std::optional<FileMetadata> metadataOf (const juce::File& file)
{
    SF_INFO info {};
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);

    if (handle == nullptr)
        return std::nullopt;

    auto metadata = readMetadata (handle);
    sf_close (handle);
    return metadata;
}

// The body of the first RIFF chunk with this id, read from the bytes themselves.
std::optional<juce::MemoryBlock> riffChunk (const juce::File& file, const char* id)
{
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes) || bytes.getSize() < 12)
        return std::nullopt;

    const auto* data = static_cast<const unsigned char*> (bytes.getData());

    for (size_t at = 12; at + 8 <= bytes.getSize();)
    {
        const auto size = static_cast<size_t> (juce::ByteOrder::littleEndianInt (data + at + 4));

        if (std::memcmp (data + at, id, 4) == 0 && at + 8 + size <= bytes.getSize())
            return juce::MemoryBlock (data + at + 8, size);

        at += 8 + size + (size & 1);
    }

    return std::nullopt;
}

std::vector<juce::String> keysOf (const std::vector<MetadataKind>& kinds)
{
    std::vector<juce::String> keys;

    for (const auto kind : kinds)
        keys.push_back (metadataKindKey (kind));

    return keys;
}

class RenderMetadata : public RenderFolder
{
protected:
    void SetUp() override
    {
        RenderFolder::SetUp();
        fixtures = { { "take.wav", broadcastTake() },
                     { "looped.wav", loopedSample() },
                     { "looped.aiff", loopedSample() },
                     { "tagged.flac", taggedFlac() } };
        writeFixture (folder.getChildFile ("take.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_24, fixtures["take.wav"]);
        writeFixture (folder.getChildFile ("looped.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, fixtures["looped.wav"]);
        writeFixture (folder.getChildFile ("looped.aiff"), SF_FORMAT_AIFF | SF_FORMAT_PCM_16, fixtures["looped.aiff"]);
        writeFixture (folder.getChildFile ("tagged.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, fixtures["tagged.flac"]);
    }

    RenderReport render (const juce::String& input, const juce::String& output, bool keepMetadata = true)
    {
        RenderJob job;
        job.input = folder.getChildFile (input);
        job.output = folder.getChildFile (output);
        job.format.bits = WordLength::pcm24;
        job.keepMetadata = keepMetadata;
        RenderReport report;
        const auto result = renderFile (job, report);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        return report;
    }

    std::map<juce::String, FileMetadata> fixtures;
};

// The fixtures hold what they should, or nothing below proves anything.
TEST_F (RenderMetadata, FixturesCarryWhatTheyAreMeantTo)
{
    for (const auto& [name, expected] : fixtures)
    {
        const auto read = metadataOf (folder.getChildFile (name));
        ASSERT_TRUE (read.has_value()) << name;

        for (const auto kind : allMetadataKinds)
            EXPECT_TRUE (expected.sameAs (*read, kind)) << name << ": " << metadataKindName (kind);
    }
}

// Each fixture into each container: what the summary says was kept is what a
// reader finds in the written file, exactly, and the rest is named as dropped.
TEST_F (RenderMetadata, EachFixtureIntoEachFormatKeepsWhatTheFormatHolds)
{
    using K = std::vector<juce::String>;

    struct Case
    {
        const char* input;
        const char* output;
        K kept, dropped;
    };

    const Case cases[] = {
        { "take.wav", "take-out.wav", { "timeReference", "tags" }, {} },
        { "take.wav", "take-out.rf64", { "timeReference", "tags" }, {} },
        { "take.wav", "take-out.aiff", { "tags" }, { "timeReference" } },
        { "take.wav", "take-out.flac", { "tags" }, { "timeReference" } },
        { "take.wav", "take-out.w64", {}, { "timeReference", "tags" } },
        { "looped.wav", "looped-out.wav", { "cuePoints", "loops" }, {} },
        { "looped.wav", "looped-out.rf64", {}, { "cuePoints", "loops" } },
        { "looped.wav", "looped-out.aiff", { "cuePoints", "loops" }, {} },
        { "looped.wav", "looped-out.flac", {}, { "cuePoints", "loops" } },
        { "looped.wav", "looped-out.w64", {}, { "cuePoints", "loops" } },
        { "looped.aiff", "looped-aiff.aiff", { "cuePoints", "loops" }, {} },
        { "looped.aiff", "looped-aiff.wav", { "cuePoints", "loops" }, {} },
        { "looped.aiff", "looped-aiff.rf64", {}, { "cuePoints", "loops" } },
        { "looped.aiff", "looped-aiff.flac", {}, { "cuePoints", "loops" } },
        { "looped.aiff", "looped-aiff.w64", {}, { "cuePoints", "loops" } },
        { "tagged.flac", "tagged-out.wav", { "tags" }, {} },
        { "tagged.flac", "tagged-out.rf64", { "tags" }, {} },
        { "tagged.flac", "tagged-out.aiff", { "tags" }, {} },
        { "tagged.flac", "tagged-out.flac", { "tags" }, {} },
        { "tagged.flac", "tagged-out.w64", {}, { "tags" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.input) + " -> " + c.output);
        const auto report = render (c.input, c.output);
        EXPECT_EQ (keysOf (report.metadata.kept), c.kept);
        EXPECT_EQ (keysOf (report.metadata.dropped), c.dropped);
        EXPECT_EQ (report.metadata.whyDropped.isEmpty(), c.dropped.empty());

        const auto written = metadataOf (folder.getChildFile (c.output));
        ASSERT_TRUE (written.has_value());
        const auto& source = fixtures[c.input];

        for (const auto kind : report.metadata.kept)
            EXPECT_TRUE (source.sameAs (*written, kind)) << metadataKindName (kind);
    }
}

// A WAV's chunks hold the time reference and the loops as other programs
// read them: bext's 64-bit sample count, smpl's root note and inclusive ends.
TEST_F (RenderMetadata, WavChunksHoldTheTimeReferenceAndLoopsByteForByte)
{
    render ("take.wav", "take-out.wav");
    render ("looped.wav", "looped-out.wav");

    const auto bext = riffChunk (folder.getChildFile ("take-out.wav"), "bext");
    ASSERT_TRUE (bext.has_value());
    ASSERT_GE (bext->getSize(), 346u);
    const auto* b = static_cast<const unsigned char*> (bext->getData());
    EXPECT_EQ (juce::String (reinterpret_cast<const char*> (b), 256), "Scene 12, take 3, boom");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (b + 338), 0x2f5a1c40u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (b + 342), 1u);

    const auto smpl = riffChunk (folder.getChildFile ("looped-out.wav"), "smpl");
    ASSERT_TRUE (smpl.has_value());
    ASSERT_GE (smpl->getSize(), 36u + 2 * 24u);
    const auto* s = static_cast<const unsigned char*> (smpl->getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (s + 12), 57u); // root note
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (s + 28), 2u);  // loops
    const std::pair<juce::uint32, juce::uint32> loops[] = { { 1200, 9599 }, { 12000, 20399 } };

    for (size_t i = 0; i < 2; ++i)
    {
        const auto* loop = s + 36 + 24 * i;
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (loop + 8), loops[i].first);
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (loop + 12), loops[i].second);
    }

    const auto cue = riffChunk (folder.getChildFile ("looped-out.wav"), "cue ");
    ASSERT_TRUE (cue.has_value());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (cue->getData()), 3u);
}

// --no-metadata: a clean file, and the summary says what was left behind.
TEST_F (RenderMetadata, NoMetadataWritesTheAudioAlone)
{
    for (const auto* input : { "take.wav", "looped.wav", "tagged.flac" })
    {
        SCOPED_TRACE (input);
        const auto output = juce::String ("clean-") + input;
        const auto report = render (input, output, false);
        EXPECT_TRUE (report.metadata.kept.empty());
        EXPECT_FALSE (report.metadata.dropped.empty());
        EXPECT_TRUE (report.metadata.droppedOnRequest);

        const auto written = metadataOf (folder.getChildFile (output));
        ASSERT_TRUE (written.has_value());

        for (const auto kind : allMetadataKinds)
            EXPECT_FALSE (written->has (kind)) << metadataKindName (kind);
    }
}

// What the user reads and what scripts parse: one line for what was not
// kept, with the reason, and the same in JSON.
TEST_F (RenderMetadata, SummaryAndJsonNameWhatWasKeptAndDropped)
{
    const auto run = runRenderer ({ "--json", folder.getChildFile ("take.wav").getFullPathName(),
                                    folder.getChildFile ("take-out.flac").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto json = juce::JSON::parse (run.output.fromFirstOccurrenceOf ("{", true, false));
    const auto metadata = json["metadata"];
    ASSERT_TRUE (metadata.isObject()) << run.output;
    EXPECT_EQ (metadata["kept"].size(), 1);
    EXPECT_EQ (metadata["kept"][0].toString(), "tags");
    EXPECT_EQ (metadata["dropped"][0].toString(), "timeReference");
    EXPECT_EQ (metadata["whyDropped"].toString(), "FLAC has no place for them");

    const auto text = runRenderer ({ folder.getChildFile ("looped.wav").getFullPathName(),
                                     folder.getChildFile ("looped-out.flac").getFullPathName() });
    ASSERT_EQ (text.exitCode, 0) << text.output;
    EXPECT_TRUE (text.output.contains (
        "metadata not kept: cue points, loop points and root note (FLAC has no place for them)\n"))
        << text.output;

    const auto clean = runRenderer ({ "--no-metadata", folder.getChildFile ("take.wav").getFullPathName(),
                                      folder.getChildFile ("clean.wav").getFullPathName() });
    ASSERT_EQ (clean.exitCode, 0) << clean.output;
    EXPECT_TRUE (clean.output.contains ("metadata not kept: time reference, tags (--no-metadata"));
}

} // namespace
