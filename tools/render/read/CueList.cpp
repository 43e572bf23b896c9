/*
 * Turns the raw cue chunks kept in a ChunkMetadata into libsndfile's cue points, and builds the
 * label chunk for writing names back. cuesFromChunks picks the first `cue ` or `MARK` chunk by
 * family and passes it to riffCues or aiffCues, which also search the other chunks for labels or
 * for the loops that claim markers. Counts and lengths in the file are held against the size of
 * the body, so a damaged chunk yields the cues that fit.
 */
#include "render/read/CueList.h"

#include "render/read/ListItems.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace quillfern::render
{

namespace
{
    // Past the end this gives 0, which callers cannot tell from a stored 0; riffCues counts on it
    // for a body too short to hold its count.
    juce::uint32 le32At (const juce::MemoryBlock& body, size_t at)
    {
        return at + 4 <= body.getSize()
                   ? juce::ByteOrder::littleEndianInt (static_cast<const char*> (body.getData()) + at)
                   : 0;
    }

    int be16At (const juce::MemoryBlock& body, size_t at)
    {
        return at + 2 <= body.getSize()
                   ? juce::ByteOrder::bigEndianShort (static_cast<const char*> (body.getData()) + at)
                   : 0;
    }

    void setName (SF_CUE_POINT& cue, const char* text, size_t length)
    {
        const auto kept = std::min (length, sizeof (cue.name) - 1);
        std::memcpy (cue.name, text, kept);
        cue.name[kept] = 0;
    }

    // The labels of a LIST/adtl chunk, by cue id.
    void readLabels (const juce::MemoryBlock& body, std::map<juce::uint32, std::string>& labels)
    {
        forEachListItem (body,
                         [&labels] (const ListItem& item)
                         {
                             // The label's text follows its 4-byte cue id, and strnlen ends it at
                             // the item's edge when no zero byte does. A second label for the same
                             // id replaces the first.
                             if (std::memcmp (item.id, "labl", 4) == 0 && item.size >= 4)
                                 labels[juce::ByteOrder::littleEndianInt (item.bytes)] =
                                     std::string (item.bytes + 4, ::strnlen (item.bytes + 4, item.size - 4));
                             return true;
                         });
    }

    std::vector<SF_CUE_POINT> riffCues (const ChunkMetadata& chunks, const juce::MemoryBlock& cueChunk)
    {
        std::map<juce::uint32, std::string> labels;

        for (const auto& chunk : chunks.chunks)
            if (isListOf (chunk.id, chunk.body, "adtl"))
                readLabels (chunk.body, labels);

        // A body under 4 bytes would wrap the subtraction, but le32At then gives 0 and the minimum
        // is 0. Otherwise the space decides against a false count: 52 bytes hold (52 - 4) / 24 = 2
        // cues even if 1000 are declared.
        const auto count = std::min<size_t> (le32At (cueChunk, 0), (cueChunk.getSize() - 4) / 24);
        std::vector<SF_CUE_POINT> cues (count);

        for (size_t i = 0; i < count; ++i)
        {
            auto& cue = cues[i];
            const auto at = 4 + 24 * i;
            cue.indx = static_cast<int32_t> (le32At (cueChunk, at));
            cue.position = le32At (cueChunk, at + 4);
            std::memcpy (&cue.fcc_chunk, static_cast<const char*> (cueChunk.getData()) + at + 8, 4);
            cue.chunk_start = static_cast<int32_t> (le32At (cueChunk, at + 12));
            cue.block_start = static_cast<int32_t> (le32At (cueChunk, at + 16));
            cue.sample_offset = le32At (cueChunk, at + 20);

            if (const auto label = labels.find (static_cast<juce::uint32> (cue.indx)); label != labels.end())
                setName (cue, label->second.data(), label->second.size());
        }

        return cues;
    }

    std::vector<SF_CUE_POINT> aiffCues (const ChunkMetadata& chunks, const juce::MemoryBlock& marks)
    {
        // The markers the instrument's sustain and release loops begin and end at.
        std::set<int> loopMarkers;

        for (const auto& chunk : chunks.chunks)
            if (std::memcmp (chunk.id, "INST", 4) == 0)
                for (const auto at : { 10, 12, 16, 18 })
                    loopMarkers.insert (be16At (chunk.body, static_cast<size_t> (at)));

        // 0 comes from an INST too short to reach these offsets or from a loop that names no
        // marker; left in the set, it would leave out a marker numbered 0.
        loopMarkers.erase (0);
        std::vector<SF_CUE_POINT> cues;
        const auto* bytes = static_cast<const char*> (marks.getData());
        const auto count = be16At (marks, 0);

        for (size_t at = 2, n = 0; n < static_cast<size_t> (std::max (0, count)) && at + 7 <= marks.getSize(); ++n)
        {
            const auto id = be16At (marks, at);
            const auto position = juce::ByteOrder::bigEndianInt (bytes + at + 2);
            const auto length = static_cast<size_t> (static_cast<unsigned char> (bytes[at + 6]));

            if (at + 7 + length > marks.getSize())
                break;

            if (loopMarkers.count (id) == 0)
            {
                SF_CUE_POINT cue {};
                cue.indx = id;
                cue.position = cue.sample_offset = position;
                std::memcpy (&cue.fcc_chunk, "data", 4);
                setName (cue, bytes + at + 7, length);
                cues.push_back (cue);
            }

            // A name of 3 moves on 10 bytes and a name of 4 moves on 12, the pad included. Markers
            // skipped as loop ends must advance too.
            at += 7 + length + ((length + 1) % 2); // a count byte and text of even length together
        }

        return cues;
    }
} // namespace

std::optional<std::vector<SF_CUE_POINT>> cuesFromChunks (const ChunkMetadata& chunks)
{
    const auto aiff = chunks.family == ChunkFamily::aiff;

    for (const auto& chunk : chunks.chunks)
        if (std::memcmp (chunk.id, aiff ? "MARK" : "cue ", 4) == 0)
            return aiff ? aiffCues (chunks, chunk.body) : riffCues (chunks, chunk.body);

    return std::nullopt;
}

juce::MemoryBlock cueLabelsBody (const std::vector<SF_CUE_POINT>& cues)
{
    juce::MemoryOutputStream out;
    out.write ("adtl", 4);
    auto named = false;

    for (const auto& cue : cues)
    {
        const auto length = ::strnlen (cue.name, sizeof (cue.name));

        if (length == 0)
            continue;

        named = true;
        out.write ("labl", 4);
        out.writeInt (static_cast<int> (4 + length + 1));
        out.writeInt (cue.indx);
        out.write (cue.name, length);
        // The terminator, and a pad byte when the item's size is odd: a 4-letter name has size 4 +
        // 4 + 1 = 9 and gets two zeros, a 3-letter one has 8 and gets one. The pad is not part of
        // the size written above.
        out.writeRepeatedByte (0, 1 + (length + 1) % 2);
    }

    return named ? out.getMemoryBlock() : juce::MemoryBlock();
}

} // namespace quillfern::render
