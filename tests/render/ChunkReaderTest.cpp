/*
 * Builds small WAV, RF64, BW64, W64 and AIFF files in memory and checks how their chunks are
 * found, read as audio and written. The walk is tested first by itself, with each chunk map turned
 * into a line of text to compare. Similar bytes then go through AudioInput, where the frames that
 * can be read, or the refusal, show what the walk's result leads to. The last test goes the other
 * way and compares the writer's framing and size field with bytes spelled by hand.
 */
#include "ByteBuilder.h"

#include "render/read/AudioInput.h"
#include "render/read/ChunkReader.h"
#include "render/write/ChunkWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace quillfern::render;
using namespace quillfern::render::testing;

namespace
{

// "id@at size" for each chunk, "!" after one that runs past the end and "~"
// after a data chunk that runs to the end because its length was never filled in.
juce::String describe (const std::optional<ChunkMap>& map)
{
    // Kept apart from a map without chunks, which gives an empty string: the W64 case with a size
    // of 23 expects that.
    if (! map.has_value())
        return "not a chunk file";

    juce::StringArray parts;

    for (const auto& chunk : map->chunks)
        parts.add (juce::String (chunk.id) + "@" + juce::String (chunk.at) + " " + juce::String (chunk.size)
                   + (chunk.cutShort() ? "!" : "") + (chunk.lengthUnwritten ? "~" : ""));

    return parts.joinIntoString (", ");
}

std::optional<ChunkMap> mapOf (const juce::MemoryBlock& bytes)
{
    // The stream refers to the caller's bytes without copying them, so they must live until the
    // walk returns; the map is all that leaves this function.
    juce::MemoryInputStream stream (bytes, false);
    return readChunkMap (stream);
}

// The walk through each family's chunks, from the bytes alone: odd sizes with
// and without the pad byte, sizes at and past the end, the largest sizes
// there are, and the lengths recorders leave unwritten.
TEST (ChunkReader, WalksEachFamilyAsItsHeadersSayAndNeverPastTheFile)
{
    // The header is 12 bytes, so the first chunk is at 12. The cases pass 0 as the form's size, so
    // the chunks they expect cannot come from that field.
    const auto riff = [] (juce::uint32 size) { return Bytes().id ("RIFF").le32 (size).id ("WAVE"); };

    struct Case
    {
        const char* what;
        std::function<Bytes()> bytes;
        const char* chunks;
    };

    // A chunk's position is that of its identifier, and the next one follows the 8-byte header,
    // the body and any pad byte: 12 + 8 + 3 + 1 = 24, or 23 without the pad. A size that runs past
    // the end is reported as the bytes that are left: the LIST of 2^32-1 has 8 filled bytes and a
    // 24-byte format chunk after its header, hence 32. In a W64 the header is 24 bytes and counted
    // in the size: 40 + 27 = 67, rounded up to 72.
    const Case cases[] = {
        { "an odd size, then its pad byte", [&] { return riff (0).id ("odd ").le32 (3).fill (4).id ("LIST").le32 (0); },
          "odd @12 3, LIST@24 0" },
        { "an odd size whose writer left out the pad byte",
          [&] { return riff (0).id ("odd ").le32 (3).fill (3).id ("LIST").le32 (0); }, "odd @12 3, LIST@23 0" },
        { "a size that ends at the end of the file", [&] { return riff (0).id ("tail").le32 (5).fill (5); },
          "tail@12 5" },
        { "a size past the end of the file", [&] { return riff (0).id ("tail").le32 (100).fill (5); }, "tail@12 5!" },
        { "a size of 2^32-1 on a chunk that is not audio",
          [&] { return riff (0).id ("LIST").le32 (0xffffffffu).fill (8).fmt(); }, "LIST@12 32!" },
        { "a data length of 2^32-1: to the end, as recorders leave it",
          [&] { return riff (0).fmt().id ("data").le32 (0xffffffffu).fill (8); }, "fmt @12 16, data@36 8~" },
        { "a data length of 0 with audio after it: never filled in",
          [&] { return riff (0).fmt().id ("data").le32 (0).fill (16, 0x7f); }, "fmt @12 16, data@36 16~" },
        { "a data length of 0 followed by a LIST chunk: truly empty",
          [&] { return riff (0).fmt().id ("data").le32 (0).id ("LIST").le32 (4).id ("INFO"); },
          "fmt @12 16, data@36 0, LIST@44 4" },
        { "two data chunks", [&] { return riff (0).fmt().id ("data").le32 (4).fill (4).id ("data").le32 (4).fill (4); },
          "fmt @12 16, data@36 4, data@48 4" },
        { "an RF64's data sized by its ds64 chunk",
          [&]
          {
              // The data chunk's own size is all ones, so its length has to come from the second
              // 64-bit field of ds64, here 6. That puts smpl at 48 + 8 + 6 = 62; taking the 32-bit
              // size instead would run to the end and lose it.
              return Bytes()
                  .id ("RF64")
                  .le32 (0xffffffffu)
                  .id ("WAVE")
                  .id ("ds64")
                  .le32 (28)
                  .le64 (0)
                  .le64 (6)
                  .le64 (0)
                  .le32 (0)
                  .id ("data")
                  .le32 (0xffffffffu)
                  .fill (6)
                  .id ("smpl")
                  .le32 (0);
          },
          "ds64@12 28, data@48 6, smpl@62 0" },
        { "a W64 chunk sized 2^63, far past the end",
          [&] { return Bytes().w64Header().w64 ("bext").le64 (juce::uint64 (1) << 63).fill (8); }, "bext@40 8!" },
        { "a W64 chunk whose size cannot hold its own header",
          [&] { return Bytes().w64Header().w64 ("bext").le64 (23).fill (8); }, "" },
        { "W64 chunks at multiples of 8, their sizes counting their headers",
          [&] { return Bytes().w64Header().w64 ("odd ").le64 (24 + 3).fill (8).w64 ("data").le64 (24 + 4).fill (4); },
          "odd @40 3, data@72 4" },
        { "AIFF's big-endian sizes",
          [&] {
              // Read as little-endian, the first size would be far past the end and SSND would not
              // be found. SSND claims 256 bytes with 8 left, so it is cut short.
              return Bytes()
                  .id ("FORM")
                  .be32 (0)
                  .id ("AIFC")
                  .id ("COMT")
                  .be32 (3)
                  .fill (4)
                  .id ("SSND")
                  .be32 (0x100)
                  .fill (8);
          },
          "COMT@12 3, SSND@24 8!" },
        { "a file of another kind", [&] { return Bytes().id ("OggS").fill (40); }, "not a chunk file" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (describe (mapOf (c.bytes().block())), c.chunks) << c.what;
}

// What the walk finds decides what libsndfile is shown: a data chunk of 0
// before a LIST chunk holds no audio (its LIST is not rendered as audio), two
// data chunks are refused with one line, and a BW64 is read as the RF64 it is.
TEST (ChunkReader, TheInputReadsWhatTheWalkFinds)
{
    // The stream keeps its own copy of the bytes here, since the input goes on reading after the
    // temporary block is gone.
    const auto open = [] (const Bytes& bytes, juce::String& error)
    { return AudioInput::open (std::make_unique<juce::MemoryInputStream> (bytes.block(), true), error); };
    const auto framesIn = [] (AudioInput& input)
    {
        juce::AudioBuffer<float> block (2, 64);

        // Reads until a read returns no frames, so the count is of the frames delivered, not of
        // those the header promises.
        while (input.read (block, 64) > 0)
        {
        }

        return input.getFramesRead();
    };

    juce::String error;
    const auto emptyThenList = open (
        Bytes().id ("RIFF").le32 (60).id ("WAVE").fmt().id ("data").le32 (0).id ("LIST").le32 (12).id ("INFO").fill (8),
        error);
    // Stops the test on a null input, which the next line would dereference.
    ASSERT_NE (emptyThenList, nullptr) << error;
    EXPECT_EQ (framesIn (*emptyThenList), 0);

    const auto unwritten = open (Bytes().id ("RIFF").le32 (0).id ("WAVE").fmt().id ("data").le32 (0).fill (16), error);
    ASSERT_NE (unwritten, nullptr) << error;
    // 16 bytes at 4 bytes a frame (16-bit stereo) are 4 frames, though the header's data length is
    // 0.
    EXPECT_EQ (framesIn (*unwritten), 4);

    EXPECT_EQ (
        open (
            Bytes().id ("RIFF").le32 (60).id ("WAVE").fmt().id ("data").le32 (4).fill (4).id ("data").le32 (4).fill (4),
            error),
        nullptr);
    // The opens share one error string, so the refusal is compared before the next open is given
    // it.
    EXPECT_EQ (error, "it has 2 'data' chunks; a WAV holds its audio in one");

    const auto bw64 = open (Bytes()
                                .id ("BW64")
                                .le32 (0xffffffffu)
                                .id ("WAVE")
                                .id ("ds64")
                                .le32 (28)
                                .le64 (0)
                                .le64 (8)
                                .le64 (2)
                                .le32 (0)
                                .fmt()
                                .id ("data")
                                .le32 (0xffffffffu)
                                .fill (8),
                            error);
    ASSERT_NE (bw64, nullptr) << error;
    // The ds64 chunk holds 8 bytes of data and a count of 2 frames; 8 / 4 gives 2 as well, so the
    // declared length and the frames read must agree.
    EXPECT_EQ (bw64->getDeclaredFrames(), std::optional<juce::int64> (2));
    EXPECT_EQ (framesIn (*bw64), 2);
}

// Chunks are framed as each family frames them, and the file's own size
// counts them: 32 bits where the family has no more, and refused past that.
TEST (ChunkWriter, FramesChunksAndSizesTheFileAsEachFamilyDoes)
{
    // Three bytes, without the terminator: an odd length, so that each family has to pad.
    const juce::MemoryBlock body ("abc", 3);

    // The pad is written but not counted in the size. One zero makes 3 even; a W64 chunk of 24 + 3
    // = 27 bytes needs five to reach 32, and its size stays 27.
    const std::pair<ChunkFamily, Bytes> cases[] = {
        { ChunkFamily::riff, Bytes().id ("smpl").le32 (3).text ("abc").fill (1, 0) },
        { ChunkFamily::rf64, Bytes().id ("smpl").le32 (3).text ("abc").fill (1, 0) },
        { ChunkFamily::aiff, Bytes().id ("smpl").be32 (3).text ("abc").fill (1, 0) },
        { ChunkFamily::w64, Bytes().w64 ("smpl").le64 (24 + 3).text ("abc").fill (5, 0) },
    };

    for (const auto& [family, expected] : cases)
    {
        juce::MemoryOutputStream framed;
        writeChunk (framed, family, "smpl", body);
        EXPECT_EQ (framed.getMemoryBlock(), expected.block()) << layoutOf (family).name;
    }

    juce::MemoryOutputStream fits;
    // Sixteen zero bytes take the place of a file already written, long enough to hold the size
    // field at offset 4.
    fits.writeRepeatedByte (0, 16);
    EXPECT_TRUE (appendChunks (fits, ChunkFamily::riff, 16, body));
    // The size field leaves out the identifier and itself, 8 bytes, so it must be updated to 16 +
    // 3 - 8 = 11 once the body is added.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (fits.getData()) + 4), 16u + 3u - 8u);

    juce::MemoryOutputStream tooLong;
    // The length is passed as a number, so the limit is tested on an empty stream without 4 GiB of
    // data. With the body the file would be 4294967295 + 3 bytes long, more than 32 bits can
    // count, and both families must report failure.
    EXPECT_FALSE (appendChunks (tooLong, ChunkFamily::riff, 0xffffffffLL, body));
    EXPECT_FALSE (appendChunks (tooLong, ChunkFamily::aiff, 0xffffffffLL, body));
}

} // namespace
