/*
 * Builds two audio files in memory, renders them to several containers, and checks which non-audio
 * chunks survive and what the render report says about them. The builders assemble chunks byte by
 * byte, so sizes, padding and cross-references must agree by hand. The fixture writes the bytes to
 * its folder, runs the render, then reads input and output back from disk for comparison. A test
 * must therefore render before it asks for the chunks of either file, and counts in the expected
 * summary lines depend on the numbers in the builders.
 */
#include "ByteBuilder.h"
#include "RenderTestSupport.h"

#include "render/read/ChunkMetadata.h"
#include "render/process/Renderer.h"
#include "render/cli/Summary.h"

#include <utility>
#include <vector>

using namespace quillfern::render;
using namespace quillfern::render::testing;

namespace
{

// Length of both inputs, 0.1 s at 48000 Hz. The last cue sits at 1000 * 4 = 4000 and the last
// marker at 4000, so a much shorter length would leave them beyond the audio.
constexpr int frames = 4800;

using Chunks = std::vector<std::pair<const char*, juce::MemoryBlock>>;

// A file of `chunks` in a RIFF ("WAVE") or an AIFF ("AIFF") form.
juce::MemoryBlock fileOf (const char* form, const Chunks& chunks)
{
    const auto bigEndian = std::strcmp (form, "AIFF") == 0;
    Bytes body;
    // The form name goes into the body first because the outer size counts its four bytes as well
    // as the chunks.
    body.id (form);

    for (const auto& [id, contents] : chunks)
    {
        body.id (id);
        bigEndian ? body.be32 (static_cast<juce::uint32> (contents.getSize()))
                  : body.le32 (static_cast<juce::uint32> (contents.getSize()));
        // The stored size leaves out the pad byte: "odd" is written with size 3 but takes four
        // bytes after its header, so the next chunk starts on an even offset.
        body.bytes (contents).fill (contents.getSize() % 2, 0);
    }

    Bytes file;
    file.id (bigEndian ? "FORM" : "RIFF");
    bigEndian ? file.be32 (static_cast<juce::uint32> (body.size()))
              : file.le32 (static_cast<juce::uint32> (body.size()));
    return file.bytes (body.block()).block();
}

// A field recorder's take: a broadcast chunk with a long coding history,
// iXML of an odd length, 1,000 cues with their names, a peak chunk, XMP, a
// chunk no one knows, and tags after the audio.
juce::MemoryBlock fieldRecording()
{
    Bytes bext;
    // The text has 15 characters and is padded to its 256-byte field. The four space-filled fields
    // follow, then the 64-bit time reference, low word first; its high word is 1, so a reader that
    // kept 32 bits would lose part of it.
    bext.text ("Scene 12 take 3").fill (256 - 15, 0).fill (32 + 32 + 10 + 8, 0x20).le32 (0x2f5a1c40).le32 (1);
    // Version, 74 zero bytes and 180 reserved bytes bring the fixed part to 602 bytes; the coding
    // history starts straight after it.
    bext.le16 (2).fill (64 + 10, 0).fill (180, 0);

    for (int line = 0; line < 40; ++line)
        bext.text ("A=PCM,F=48000,W=24,M=stereo,T=Location recorder take ")
            .text (juce::String (line).toRawUTF8())
            .text ("\r\n");

    Bytes cues, names;
    // This count must match the loop below, which adds 24 bytes per cue, making a chunk of 4 +
    // 1000 * 24 = 24004 bytes.
    cues.le32 (1000);
    names.id ("adtl");

    for (juce::uint32 i = 1; i <= 1000; ++i)
    {
        cues.le32 (i).le32 (i * 4).id ("data").le32 (0).le32 (0).le32 (i * 4);
        const auto name = "Marker " + juce::String (i);
        // The size covers the cue number, the text and its closing zero. "Marker 1" gives 4 + 8 +
        // 1 = 13 and needs a pad byte; "Marker 10" gives 14 and needs none. The cue number ties
        // the name to its cue.
        names.id ("labl").le32 (static_cast<juce::uint32> (4 + name.length() + 1)).le32 (i).text (name.toRawUTF8());
        names.fill (1, 0).fill (static_cast<size_t> (name.length() + 1) % 2, 0);
    }

    Bytes fmt, peak, tags, audio;
    fmt.le16 (1).le16 (2).le32 (48000).le32 (192000).le16 (4).le16 (16);
    peak.le32 (1).le32 (12345).le32 (0x3f000000).le32 (10).le32 (0x3f000000).le32 (10);
    tags.id ("INFO");

    // INAM appears twice on purpose: the input counts as six tags, while the tests across formats
    // expect the second one to be reported as "another INAM".
    for (const auto& [id, text] :
         { std::pair ("INAM", "Take 3"), std::pair ("IART", "Sound department"), std::pair ("IKEY", "boom; dialogue"),
           std::pair ("IENG", "A. Mixer"), std::pair ("ISFT", "Lavf59.27.100"), std::pair ("INAM", "Take 3 (alt)") })
        tags.id (id)
            .le32 (static_cast<juce::uint32> (std::strlen (text) + 1))
            .text (text)
            .fill (1, 0)
            .fill ((std::strlen (text) + 1) % 2, 0);

    const auto bursts = makeBursts (2, frames, 48000.0);

    // Samples are interleaved, so the channel loop is the inner one. The mask keeps the low 16
    // bits of a negative value, turning -1 into 65535, its two's complement form.
    for (int i = 0; i < frames; ++i)
        for (int channel = 0; channel < 2; ++channel)
            audio.le16 (juce::roundToInt (bursts.getSample (channel, i) * 16000.0f) & 0xffff);

    // Two chunks share the id LIST and are told apart by the type that opens their contents,
    // "adtl" or "INFO". The second follows the audio, so a reader that stops at "data" would miss
    // the tags.
    return fileOf ("WAVE", { { "fmt ", fmt.block() },
                             { "bext", bext.block() },
                             { "iXML", Bytes().text ("<BWFXML><SCENE>12</SCENE><TAKE>3</TAKE></BWFXML>").block() },
                             { "cue ", cues.block() },
                             { "LIST", names.block() },
                             { "PEAK", peak.block() },
                             { "_PMX", Bytes().text ("<x:xmpmeta/>").block() },
                             { "zzzz", Bytes().text ("odd").block() },
                             { "data", audio.block() },
                             { "LIST", tags.block() } });
}

// A sampler's AIFF: markers with names, an instrument 10 cents flat, a
// comment, a name, an annotation and an application's chunk.
juce::MemoryBlock samplerAiff()
{
    Bytes comm, marks, inst, sound;
    // The exponent 0x400e less the bias 16383 is 15, and the mantissa's top word is 48000 * 65536,
    // which together give 48000. The frame count must match the sound data below.
    comm.be16 (2).be32 (frames).be16 (16).be16 (0x400e).be32 (0xbb800000).be32 (0); // 48000 Hz, 80-bit
    // Names are length-prefixed: 10 plus "loop start" makes 11 bytes, so a zero evens it out. The
    // marker numbers 1 and 2 are what the instrument's loop refers to.
    marks.be16 (2).be16 (1).be32 (100).fill (1, 10).text ("loop start").fill (1, 0);
    marks.be16 (2).be32 (4000).fill (1, 8).text ("loop end").fill (1, 0);
    inst.fill (1, 60).fill (1, static_cast<char> (-10)).fill (1, 0).fill (1, 127).fill (1, 1).fill (1, 127);
    // Gain 0, then a sustain loop of mode 1 from marker 1 to marker 2, then an empty release loop.
    // Renumbering the markers would leave this loop pointing at nothing.
    inst.be16 (0).be16 (1).be16 (1).be16 (2).be16 (0).be16 (0).be16 (0);
    // Offset and block size are zero, followed by silence: 4800 frames of two 16-bit channels,
    // four bytes a frame.
    sound.be32 (0).be32 (0).fill (static_cast<size_t> (frames * 4), 0);

    return fileOf ("AIFF", { { "COMM", comm.block() },
                             { "MARK", marks.block() },
                             { "INST", inst.block() },
                             { "COMT", Bytes().be16 (1).be32 (0).be16 (1).be16 (5).text ("Hello").fill (1, 0).block() },
                             { "NAME", Bytes().text ("Kick 04").block() },
                             { "ANNO", Bytes().text ("Close mic").block() },
                             { "APPL", Bytes().id ("stoc").text ("settings").block() },
                             { "SSND", sound.block() } });
}

class RenderChunks : public RenderFolder
{
protected:
    // The job sets only the word length, so the tests select a container through the output's name
    // alone.
    RenderReport render (const juce::MemoryBlock& input, const juce::String& inputName, const juce::String& output)
    {
        folder.getChildFile (inputName).replaceWithData (input.getData(), input.getSize());
        RenderJob job;
        job.input = folder.getChildFile (inputName);
        job.output = folder.getChildFile (output);
        job.format.bits = WordLength::pcm24;
        RenderReport report;
        const auto result = renderFile (job, report);
        // A fatal assertion cannot be used in a function that returns a value, so after a failed
        // render the report is still returned and the caller carries on.
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        return report;
    }

    // Both sides of a comparison go through this same reader. The result can be empty, so callers
    // assert that it has a value before they dereference it.
    std::optional<ChunkMetadata> chunksOf (const juce::String& name)
    {
        juce::FileInputStream stream (folder.getChildFile (name));
        return readChunkMetadata (stream);
    }
};

// Within the RIFF family every chunk but those that describe the audio goes
// into the output byte for byte and in order, whatever its size or kind, and
// the broadcast chunk gains one coding-history line for this render; the
// summary counts what came through and names what did not.
TEST_F (RenderChunks, AFieldRecordingKeepsEveryChunkInEachWaveContainer)
{
    const auto input = fieldRecording();

    for (const auto* output : { "take-out.wav", "take-out.rf64", "take-out.w64" })
    {
        SCOPED_TRACE (output);
        const auto report = render (input, "take.wav", output);
        const auto in = chunksOf ("take.wav");
        const auto out = chunksOf (output);
        ASSERT_TRUE (in.has_value() && out.has_value());
        // Equal counts are required before the loop, which indexes both lists with the same
        // position; a dropped chunk ends the test here instead of reading past the end.
        ASSERT_EQ (out->chunks.size(), in->chunks.size());

        for (size_t i = 0; i < in->chunks.size(); ++i)
        {
            const auto& was = in->chunks[i];
            const auto& is = out->chunks[i];
            EXPECT_STREQ (is.id, was.id);

            if (std::strcmp (was.id, "bext") != 0)
            {
                EXPECT_EQ (is.body, was.body) << was.id;
                continue;
            }

            // W=24 comes from the 24-bit job, not from the 16-bit input, so changing the word
            // length in the fixture means changing this line.
            const juce::String line = "A=PCM,F=48000,W=24,M=stereo,T=Quillfern render\r\n";
            // The old chunk must be an exact prefix of the new one, and what remains after it must
            // be exactly the one new line.
            EXPECT_EQ (juce::MemoryBlock (is.body.getData(), was.body.getSize()), was.body);
            EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (is.body.getData()) + was.body.getSize(),
                                               static_cast<int> (is.body.getSize() - was.body.getSize())),
                       line);
        }

        // On a list of strings, contains matches a whole line, so wording and counts must be
        // exact. The summary text further down is one string, where the indent and line end are
        // part of the match.
        const auto lines = juce::StringArray (metadataLines (report.metadata));
        EXPECT_TRUE (lines.contains ("cue points: 1000 of 1000 kept")) << lines.joinIntoString ("\n");
        EXPECT_TRUE (lines.contains ("cue names: 1000 of 1000 kept"));
        EXPECT_TRUE (lines.contains ("tags: 6 of 6 kept"));
        EXPECT_TRUE (lines.contains ("iXML: kept"));
        EXPECT_TRUE (lines.contains ("XMP: kept"));
        EXPECT_TRUE (lines.contains ("chunk 'zzzz': kept"));
        EXPECT_TRUE (lines.contains ("time reference and description: kept"));
        EXPECT_TRUE (lines.contains ("peak levels (PEAK): not kept (its numbers describe the input's audio, which "
                                     "the render changes)"));
        EXPECT_TRUE (summaryText (report).contains ("  cue points: 1000 of 1000 kept\n"));
    }
}

// AIFF into AIFF: markers, the instrument with its fine tuning, comments and
// text chunks, an application's chunk, byte for byte.
TEST_F (RenderChunks, ASamplerAiffKeepsEveryChunk)
{
    const auto report = render (samplerAiff(), "kick.aiff", "kick-out.aiff");
    const auto in = chunksOf ("kick.aiff");
    const auto out = chunksOf ("kick-out.aiff");
    ASSERT_TRUE (in.has_value() && out.has_value());
    ASSERT_EQ (out->chunks.size(), in->chunks.size());

    for (size_t i = 0; i < in->chunks.size(); ++i)
    {
        EXPECT_STREQ (out->chunks[i].id, in->chunks[i].id);
        EXPECT_EQ (out->chunks[i].body, in->chunks[i].body) << in->chunks[i].id;
    }

    const auto lines = metadataLines (report.metadata);
    EXPECT_TRUE (lines.contains ("markers: 2 of 2 kept")) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines.contains ("loop points and root note: kept"));
    EXPECT_TRUE (lines.contains ("tags: 2 of 2 kept"));
    EXPECT_TRUE (lines.contains ("application data: kept"));
}

// Across formats what the output has no place for is named, and cues and
// tags are counted as the input holds them, however many came through; the
// first of a repeated tag goes across.
TEST_F (RenderChunks, AcrossFormatsWhatHasNoPlaceIsNamed)
{
    const auto input = fieldRecording();

    struct Case
    {
        const char* output;
        // Lines that must appear; others in the report are not checked.
        juce::StringArray expected;
    };

    // The tag figures add up to the input's six: 2 kept (the first INAM and IART), 3 without a
    // counterpart and 1 changed.
    const Case cases[] = {
        { "take-out.aiff",
          { "iXML: not kept (AIFF has no place for it)", "XMP: not kept (AIFF has no place for it)",
            "chunk 'zzzz': not kept (AIFF has no place for it)", "cue points: 1000 of 1000 kept",
            "cue names: 1000 of 1000 kept",
            "time reference and description: not kept (AIFF output does not carry them)",
            "tags: 2 of 6 kept (3 without a counterpart in AIFF: IKEY, IENG, another INAM; 1 changed by the writer, "
            "which adds its own name: ISFT)" } },
        { "take-out.flac",
          { "iXML: not kept (FLAC has no place for it)", "cue points: 0 of 1000 kept (FLAC has no place for them)",
            "tags: 2 of 6 kept (3 without a counterpart in FLAC: IKEY, IENG, another INAM; 1 changed by the writer, "
            "which adds its own name: ISFT)" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.output);
        const auto report = render (input, "take.wav", c.output);
        const auto lines = metadataLines (report.metadata);

        for (const auto& line : c.expected)
            EXPECT_TRUE (lines.contains (line)) << line << "\n in:\n" << lines.joinIntoString ("\n");

        // A reason must be present exactly when something was lost: 1000 of 1000 cues needs none,
        // 2 of 6 tags needs one.
        for (const auto& fate : report.metadata.fates)
            EXPECT_EQ (fate.reason.isEmpty(), fate.kept == fate.count) << fate.key;

        // The entry must exist even for FLAC, where no cue is kept, because the count describes
        // the input.
        EXPECT_EQ (report.metadata.find ("cuePoints")->count, 1000);
    }
}

} // namespace
