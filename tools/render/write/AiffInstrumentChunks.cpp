/*
 * Turns an instrument and cue points into the contents of an AIFF's MARK and INST chunks. Loop
 * ends and cues all become numbered markers in MARK, and INST refers to its loops by those
 * numbers, so both chunks have to number the loop markers alike.
 */
#include "render/write/AiffInstrumentChunks.h"

#include "render/write/ChunkWriter.h"
#include "render/read/RootNote.h"

#include <algorithm>
#include <cstring>

namespace quillfern::render
{

namespace
{
    void bigEndian16 (juce::MemoryOutputStream& out, int value)
    {
        out.writeShortBigEndian (static_cast<short> (value));
    }

    void bigEndian32 (juce::MemoryOutputStream& out, juce::uint32 value)
    {
        out.writeIntBigEndian (static_cast<int> (value));
    }

    // A Pascal string, padded to an even length with its count byte.
    void pascalString (juce::MemoryOutputStream& out, const char* text, size_t maxLength)
    {
        // The length is kept in one byte, hence 255. The bounded scan also copes with a name that
        // fills its array without a zero.
        const auto length = std::min<size_t> (std::min<size_t> (::strnlen (text, maxLength), maxLength), 255);
        out.writeByte (static_cast<char> (length));
        out.write (text, length);

        // "loop end" takes 8 bytes and its count byte, 9 in all, so a zero follows; a 3-letter
        // name needs none.
        if ((length + 1) % 2 != 0)
            out.writeByte (0);
    }

    // Any other mode, a backward loop included, is written as 0, no looping.
    int playModeOf (int loopMode)
    {
        return loopMode == SF_LOOP_FORWARD ? 1 : loopMode == SF_LOOP_ALTERNATING ? 2 : 0;
    }

    juce::int8 clampedByte (int value, int low, int high)
    {
        return static_cast<juce::int8> (std::clamp (value, low, high));
    }
} // namespace

juce::MemoryBlock aiffInstrumentChunks (const FileMetadata& metadata)
{
    if (! metadata.instrument.has_value() && metadata.cues.empty())
        return {};

    const auto instrument = metadata.instrument.value_or (SF_INSTRUMENT {});
    const auto loops = std::clamp (instrument.loop_count, 0, 2); // sustain and release
    // Up to four loop markers come first, so this keeps both the marker count and the highest id
    // within 32767, the largest signed 16-bit value.
    const auto cues = std::min<size_t> (metadata.cues.size(), 32767 - 4);

    juce::MemoryOutputStream marks;
    bigEndian16 (marks, static_cast<int> (2 * loops + static_cast<int> (cues)));
    // Ids start at 1. With two loops and three cues, the loops take 1 to 4 and the cues 5 to 7.
    int nextId = 1;

    for (int i = 0; i < loops; ++i)
    {
        const auto& loop = instrument.loops[i];
        bigEndian16 (marks, nextId++);
        bigEndian32 (marks, loop.start);
        pascalString (marks, "loop start", 10);
        bigEndian16 (marks, nextId++);
        bigEndian32 (marks, loop.end);
        pascalString (marks, "loop end", 8);
    }

    for (size_t i = 0; i < cues; ++i)
    {
        const auto& cue = metadata.cues[i];
        bigEndian16 (marks, nextId++);
        bigEndian32 (marks, cue.sample_offset);
        pascalString (marks, cue.name, sizeof (cue.name));
    }

    juce::MemoryOutputStream inst;
    // A pitch the chunk cannot hold is written as the bare note, and the
    // read-back names it.
    const auto root = RootNote::of (100 * instrument.basenote + instrument.detune, aiffLowestCents)
                          .value_or (RootNote { std::clamp<int> (instrument.basenote, 0, 127), 0 });
    // A basenote of 60 with a detune of 70 is pitch 6070, which becomes note 61 with -30 cents.
    inst.writeByte (static_cast<char> (root.note));
    inst.writeByte (static_cast<char> (root.cents));
    inst.writeByte (clampedByte (instrument.key_lo, 0, 127));
    inst.writeByte (clampedByte (instrument.key_hi, 0, 127));
    inst.writeByte (clampedByte (instrument.velocity_lo, 1, 127));
    inst.writeByte (clampedByte (instrument.velocity_hi, 1, 127));
    bigEndian16 (inst, std::clamp (instrument.gain, -32768, 32767));

    // Both loop slots are written whatever the number of loops, as the chunk has a fixed layout.
    // The ids repeat the numbering above: loop i starts at marker 2i + 1 and ends at 2i + 2.
    for (int i = 0; i < 2; ++i)
    {
        bigEndian16 (inst, i < loops ? playModeOf (instrument.loops[i].mode) : 0);
        bigEndian16 (inst, i < loops ? 2 * i + 1 : 0);
        bigEndian16 (inst, i < loops ? 2 * i + 2 : 0);
    }

    juce::MemoryOutputStream chunks;
    // MARK is written even with no markers, when an instrument has no loops and there are no cues.
    // INST is left out when there are only cues.
    writeChunk (chunks, ChunkFamily::aiff, "MARK", marks.getMemoryBlock());

    if (metadata.instrument.has_value())
        writeChunk (chunks, ChunkFamily::aiff, "INST", inst.getMemoryBlock());
    return chunks.getMemoryBlock();
}

} // namespace quillfern::render
