#include "RenderTestSupport.h"
#include "SoundFileSupport.h"
#include "SparseImage.h"

#include "render/write/AiffInstrumentChunks.h"
#include "render/write/ChunkWriter.h"
#include "render/write/LargeWaveChunks.h"
#include "render/process/Renderer.h"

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
void writeFixture (const juce::File& file, int format, const FileMetadata& metadata, int channels = 2,
                   int length = frames)
{
    const auto isAiff = (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF;
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    ASSERT_NE (handle, nullptr) << sf_strerror (nullptr);
    offerMetadata (handle, isAiff ? Container::aiff : Container::wav, metadata);
    const auto audio = makeBursts (channels, length, rate);
    std::vector<float> interleaved (static_cast<size_t> (channels * length));

    for (int i = 0; i < length; ++i)
        for (int channel = 0; channel < channels; ++channel)
            interleaved[static_cast<size_t> (channels * i + channel)] = 0.5f * audio.getSample (channel, i);

    EXPECT_EQ (sf_writef_float (handle, interleaved.data(), length), length);
    EXPECT_EQ (sf_close (handle), 0);

    if (isAiff)
    {
        juce::FileOutputStream stream (file);
        EXPECT_TRUE (appendChunks (stream, ChunkFamily::aiff, file.getSize(), aiffInstrumentChunks (metadata)));
    }
}

// What libsndfile reads from a file, and from an RF64 or W64 what the
// renderer reads beside it.
std::optional<FileMetadata> metadataOf (const juce::File& file)
{
    SF_INFO info {};
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);

    if (handle == nullptr)
        return std::nullopt;

    auto metadata = readMetadata (handle);
    sf_close (handle);
    const auto type = info.format & SF_FORMAT_TYPEMASK;

    if (juce::FileInputStream stream (file); type == SF_FORMAT_RF64 || type == SF_FORMAT_W64)
        readLargeWaveChunks (type == SF_FORMAT_RF64 ? Container::rf64 : Container::w64, stream, metadata);

    return metadata;
}

// The body of the first RIFF chunk with this id, read from the bytes
// themselves (an RF64's audio sized by its ds64 chunk), and where it starts.
struct FoundChunk
{
    juce::MemoryBlock body;
    size_t offset = 0;
};

std::optional<FoundChunk> riffChunkAt (const juce::MemoryBlock& bytes, const char* id)
{
    if (bytes.getSize() < 12)
        return std::nullopt;

    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    const auto isRf64 = std::memcmp (data, "RF64", 4) == 0;

    for (size_t at = 12; at + 8 <= bytes.getSize();)
    {
        auto size = static_cast<size_t> (juce::ByteOrder::littleEndianInt (data + at + 4));

        if (isRf64 && std::memcmp (data + at, "data", 4) == 0 && size == 0xffffffffu)
            size = static_cast<size_t> (juce::ByteOrder::littleEndianInt64 (data + 28));

        if (std::memcmp (data + at, id, 4) == 0 && at + 8 + size <= bytes.getSize())
            return FoundChunk { juce::MemoryBlock (data + at + 8, size), at };

        at += 8 + size + (size & 1);
    }

    return std::nullopt;
}

std::optional<juce::MemoryBlock> riffChunk (const juce::File& file, const char* id)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto found = riffChunkAt (bytes, id);
    return found.has_value() ? std::optional (found->body) : std::nullopt;
}

// The same for a W64: chunks named by 16 bytes, the four characters and a
// fixed tail, sized in 64 bits counting their own 24-byte header, each
// starting at a multiple of 8.
std::optional<FoundChunk> w64ChunkAt (const juce::MemoryBlock& bytes, const char* id)
{
    constexpr unsigned char tail[12] = { 0xf3, 0xac, 0xd3, 0x11, 0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a };
    const auto* data = static_cast<const unsigned char*> (bytes.getData());

    for (size_t at = 40; at + 24 <= bytes.getSize();)
    {
        const auto size = static_cast<size_t> (juce::ByteOrder::littleEndianInt64 (data + at + 16));

        if (size < 24)
            return std::nullopt;

        if (std::memcmp (data + at, id, 4) == 0 && std::memcmp (data + at + 4, tail, 12) == 0
            && at + size <= bytes.getSize())
            return FoundChunk { juce::MemoryBlock (data + at + 24, size - 24), at };

        at += (size + 7) / 8 * 8;
    }

    return std::nullopt;
}

// A sampler chunk and a cue chunk hold the looped sample's root note, its
// loops with inclusive ends, and its three cues.
void expectLoopedSample (const juce::MemoryBlock& smpl, const juce::MemoryBlock& cue)
{
    ASSERT_GE (smpl.getSize(), 36u + 2 * 24u);
    const auto* s = static_cast<const unsigned char*> (smpl.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (s + 12), 57u); // root note
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (s + 28), 2u);  // loops
    const std::pair<juce::uint32, juce::uint32> loops[] = { { 1200, 9599 }, { 12000, 20399 } };

    for (size_t i = 0; i < 2; ++i)
    {
        const auto* loop = s + 36 + 24 * i;
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (loop + 4), 0u); // forward
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (loop + 8), loops[i].first);
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (loop + 12), loops[i].second);
    }

    ASSERT_GE (cue.getSize(), 4u + 3 * 24u);
    const auto* c = static_cast<const unsigned char*> (cue.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (c), 3u);
    const juce::uint32 offsets[] = { 480, 4800, 16000 };

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (std::memcmp (c + 4 + 24 * i + 8, "data", 4), 0);
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (c + 4 + 24 * i + 20), offsets[i]);
    }
}

// The kinds of which all, or not all, read back as they came in.
std::vector<juce::String> keysOf (const MetadataOutcome& outcome, bool allKept)
{
    std::vector<juce::String> keys;

    for (const auto& fate : outcome.fates)
        if ((fate.kept == fate.count) == allKept)
            keys.push_back (fate.key);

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
                     { "looped-mono.wav", loopedSample() },
                     { "tagged.flac", taggedFlac() } };
        writeFixture (folder.getChildFile ("take.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_24, fixtures["take.wav"]);
        writeFixture (folder.getChildFile ("looped.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, fixtures["looped.wav"]);
        writeFixture (folder.getChildFile ("looped.aiff"), SF_FORMAT_AIFF | SF_FORMAT_PCM_16, fixtures["looped.aiff"]);
        // Mono 24-bit with an odd number of frames: audio of an odd length,
        // so that what follows it needs padding.
        writeFixture (folder.getChildFile ("looped-mono.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_24,
                      fixtures["looped-mono.wav"], 1, frames + 1);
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
        { "take.wav", "take-out.wav", { "tags", "timeReference" }, {} },
        { "take.wav", "take-out.rf64", { "tags", "timeReference" }, {} },
        { "take.wav", "take-out.aiff", { "tags" }, { "timeReference" } },
        { "take.wav", "take-out.flac", { "tags" }, { "timeReference" } },
        { "take.wav", "take-out.w64", { "tags", "timeReference" }, {} },
        { "looped.wav", "looped-out.wav", { "cuePoints", "loops" }, {} },
        { "looped.wav", "looped-out.rf64", { "cuePoints", "loops" }, {} },
        { "looped.wav", "looped-out.aiff", { "cuePoints", "loops" }, {} },
        { "looped.wav", "looped-out.flac", {}, { "cuePoints", "loops" } },
        { "looped.wav", "looped-out.w64", { "cuePoints", "loops" }, {} },
        { "looped-mono.wav", "looped-mono-out.rf64", { "cuePoints", "loops" }, {} },
        { "looped-mono.wav", "looped-mono-out.w64", { "cuePoints", "loops" }, {} },
        { "looped.aiff", "looped-aiff.aiff", { "cuePoints", "loops" }, {} },
        { "looped.aiff", "looped-aiff.wav", { "cuePoints", "loops" }, {} },
        { "looped.aiff", "looped-aiff.rf64", { "cuePoints", "loops" }, {} },
        { "looped.aiff", "looped-aiff.flac", {}, { "cuePoints", "loops" } },
        { "looped.aiff", "looped-aiff.w64", { "cuePoints", "loops" }, {} },
        // What an RF64 or W64 carries travels on out of it, too.
        { "looped-out.rf64", "from-rf64.wav", { "cuePoints", "loops" }, {} },
        { "looped-out.w64", "from-w64.aiff", { "cuePoints", "loops" }, {} },
        { "take-out.w64", "from-w64.wav", { "tags", "timeReference" }, {} },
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
        EXPECT_EQ (keysOf (report.metadata, true), c.kept);
        EXPECT_EQ (keysOf (report.metadata, false), c.dropped);

        for (const auto& fate : report.metadata.fates)
            EXPECT_EQ (fate.reason.isEmpty(), fate.kept == fate.count) << fate.key;

        const auto written = metadataOf (folder.getChildFile (c.output));
        ASSERT_TRUE (written.has_value());
        const auto source = metadataOf (folder.getChildFile (c.input)).value_or (FileMetadata {});

        // libsndfile reads no tags from a W64; there the chunks' own check vouches for them.
        for (const auto kind : allMetadataKinds)
        {
            const auto* fate = report.metadata.find (metadataKindKey (kind));
            const auto readable =
                ! (kind == MetadataKind::tags
                   && (juce::String (c.output).endsWith (".w64") || juce::String (c.input).endsWith (".w64")));

            if (fate != nullptr && fate->kept == fate->count && readable)
            {
                EXPECT_TRUE (source.sameAs (*written, kind)) << metadataKindName (kind);
            }
        }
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
    const auto cue = riffChunk (folder.getChildFile ("looped-out.wav"), "cue ");
    ASSERT_TRUE (smpl.has_value() && cue.has_value());
    expectLoopedSample (*smpl, *cue);
}

// An RF64 and a W64 hold the same chunks, framed as each container frames
// chunks (after an RF64's audio, before a W64's), and their RIFF sizes count
// them.
TEST_F (RenderMetadata, LargeWaveChunksHoldTheTimeReferenceAndLoopsByteForByte)
{
    for (const auto* input : { "looped.wav", "looped-mono.wav" })
    {
        const auto stem = juce::String (input).upToLastOccurrenceOf (".", false, false);

        {
            SCOPED_TRACE (stem + ".rf64");
            const auto output = folder.getChildFile (stem + "-out.rf64");
            render (input, output.getFileName());
            juce::MemoryBlock bytes;
            ASSERT_TRUE (output.loadFileAsData (bytes));
            const auto* data = static_cast<const unsigned char*> (bytes.getData());
            ASSERT_EQ (std::memcmp (data + 12, "ds64", 4), 0);
            EXPECT_EQ (juce::ByteOrder::littleEndianInt (data + 4), 0xffffffffu);
            EXPECT_EQ (juce::ByteOrder::littleEndianInt64 (data + 20), bytes.getSize() - 8);
            const auto smpl = riffChunkAt (bytes, "smpl");
            const auto cue = riffChunkAt (bytes, "cue ");
            ASSERT_TRUE (smpl.has_value() && cue.has_value());
            EXPECT_EQ (smpl->offset % 2, 0u);
            EXPECT_GT (smpl->offset, riffChunkAt (bytes, "data")->offset);
            expectLoopedSample (smpl->body, cue->body);
        }

        {
            SCOPED_TRACE (stem + ".w64");
            const auto output = folder.getChildFile (stem + "-out.w64");
            render (input, output.getFileName());
            juce::MemoryBlock bytes;
            ASSERT_TRUE (output.loadFileAsData (bytes));
            EXPECT_EQ (juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (bytes.getData()) + 16),
                       bytes.getSize());
            const auto smpl = w64ChunkAt (bytes, "smpl");
            const auto cue = w64ChunkAt (bytes, "cue ");
            ASSERT_TRUE (smpl.has_value() && cue.has_value());
            EXPECT_EQ (smpl->offset % 8, 0u);
            EXPECT_EQ (cue->offset % 8, 0u);
            EXPECT_LT (cue->offset, w64ChunkAt (bytes, "data")->offset); // libsndfile reads on to the end
            expectLoopedSample (smpl->body, cue->body);
        }
    }

    render ("take.wav", "take-out.w64");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (folder.getChildFile ("take-out.w64").loadFileAsData (bytes));
    const auto bext = w64ChunkAt (bytes, "bext");
    ASSERT_TRUE (bext.has_value());
    ASSERT_GE (bext->body.getSize(), 602u);
    const auto* b = static_cast<const unsigned char*> (bext->body.getData());
    EXPECT_EQ (juce::String (reinterpret_cast<const char*> (b), 256), "Scene 12, take 3, boom");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (b + 338), 0x2f5a1c40u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (b + 342), 1u);
}

// Adding chunks leaves the audio as it was: libsndfile reads the same
// frames, sample for sample, from the RF64 and W64 as from a WAV rendered
// alike, whose data chunk is the last it reads.
TEST_F (RenderMetadata, ChunksBesideTheAudioLeaveItAsLibsndfileReadsIt)
{
    for (const auto* input : { "take.wav", "looped.wav", "looped-mono.wav" })
    {
        const auto stem = juce::String (input).upToLastOccurrenceOf (".", false, false);
        render (input, stem + "-plain.wav", false);
        const auto plain = readSoundFile (folder.getChildFile (stem + "-plain.wav"));
        ASSERT_TRUE (plain.has_value());

        for (const auto* extension : { ".rf64", ".w64" })
        {
            SCOPED_TRACE (stem + extension);
            render (input, stem + "-audio" + extension);
            const auto read = readSoundFile (folder.getChildFile (stem + "-audio" + extension));
            ASSERT_TRUE (read.has_value());
            ASSERT_EQ (read->audio.getNumChannels(), plain->audio.getNumChannels());
            ASSERT_EQ (read->audio.getNumSamples(), plain->audio.getNumSamples());
            int differing = 0;

            for (int channel = 0; channel < plain->audio.getNumChannels(); ++channel)
                for (int i = 0; i < plain->audio.getNumSamples(); ++i)
                    differing += read->audio.getSample (channel, i) != plain->audio.getSample (channel, i) ? 1 : 0;

            EXPECT_EQ (differing, 0);
        }
    }
}

// Past 4 GB, where RF64 and W64 are needed: the 64-bit RIFF sizes count the
// chunks, with nothing cut to 32 bits, and an RF64's follow its audio.
TEST (LargeWaveChunks, SizesAFilePastFourGigabytesIn64Bits)
{
    constexpr juce::int64 audioEnd = 5'000'000'001; // odd: the chunks start one byte on

    const auto rf64 = largeWaveChunks (Container::rf64, loopedSample(), rate);
    SparseImage rf64Image;
    SparseWriter rf64Stream (rf64Image);
    ASSERT_TRUE (appendChunks (rf64Stream, ChunkFamily::rf64, audioEnd, rf64));
    EXPECT_EQ (rf64Image.bytesAt (audioEnd + 1, static_cast<juce::int64> (rf64.getSize())), rf64);
    EXPECT_EQ (rf64Image.le64At (20),
               static_cast<juce::uint64> (audioEnd + 1 + static_cast<juce::int64> (rf64.getSize()) - 8));

    const auto w64 = largeWaveChunks (Container::w64, loopedSample(), rate);
    EXPECT_EQ (w64.getSize() % 8, 0u);
    SparseImage w64Image;
    SparseWriter w64Stream (w64Image);
    ASSERT_TRUE (placeChunks (w64Stream, ChunkFamily::w64, 112, audioEnd, w64));
    EXPECT_EQ (w64Image.bytesAt (112, static_cast<juce::int64> (w64.getSize())), w64);
    EXPECT_EQ (w64Image.le64At (16), static_cast<juce::uint64> (audioEnd));
}

} // namespace

namespace
{

// A root note's fine tuning crosses between WAV's fraction upwards and AIFF's
// -50 to +50 cents as the same pitch, the rest carried into the note; a
// pitch the output cannot hold is named, never clamped in silence.
TEST_F (RenderMetadata, TheRootNotesTuningCrossesFormatsAsTheSamePitch)
{
    struct Case
    {
        const char* input;
        int note, cents;
        const char* output;
        bool kept;
    };

    const Case cases[] = {
        { "flat.aiff", 60, -10, "flat.wav", true },     { "flat.aiff", 60, -10, "flat.rf64", true },
        { "flat.aiff", 60, -10, "flat.w64", true },     { "sharp.wav", 60, 75, "sharp.aiff", true },
        { "lowest.aiff", 0, -10, "lowest.wav", false }, { "highest.wav", 127, 75, "highest.aiff", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.input) + " -> " + c.output);
        auto metadata = loopedSample();
        metadata.instrument->basenote = static_cast<char> (c.note);
        metadata.instrument->detune = static_cast<char> (c.cents);
        const auto isAiff = juce::String (c.input).endsWith (".aiff");
        writeFixture (folder.getChildFile (c.input), (isAiff ? SF_FORMAT_AIFF : SF_FORMAT_WAV) | SF_FORMAT_PCM_16,
                      metadata);
        const auto source = metadataOf (folder.getChildFile (c.input));
        ASSERT_TRUE (source.has_value() && source->instrument.has_value());
        ASSERT_EQ (100 * source->instrument->basenote + source->instrument->detune, 100 * c.note + c.cents);

        const auto report = render (c.input, c.output);
        const auto* loops = report.metadata.find ("loops");
        ASSERT_NE (loops, nullptr);
        EXPECT_EQ (loops->kept == loops->count, c.kept);
        const auto written = metadataOf (folder.getChildFile (c.output));
        ASSERT_TRUE (written.has_value() && written->instrument.has_value());
        EXPECT_EQ (100 * written->instrument->basenote + written->instrument->detune == 100 * c.note + c.cents, c.kept);
    }
}

} // namespace
