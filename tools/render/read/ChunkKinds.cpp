/*
 * Sorts a file's chunks by their four-byte ids through one table, which gives each its fate in a
 * render and its label, key and item count for the summary. Both public functions look the id up
 * with rowOf and have a fallback, so a chunk without a row is carried and still gets a name. LIST
 * is such a chunk: it has no row, and kindOf tells its kinds apart by the list type at the start
 * of the body. Nothing here changes shared state, so the calls can come in any order.
 */
#include "render/read/ChunkKinds.h"

#include "render/read/ListItems.h"

#include <algorithm>
#include <cstring>

namespace quillfern::render
{

namespace
{
    struct Row
    {
        bool aiff; // a row for AIFF's chunks, else for the RIFF family's
        // Compared as four exact bytes, so case and trailing spaces matter: "cue " needs its
        // space, and "JUNK" and "junk" need a row each.
        const char* id;
        ChunkFate fate;
        const char* name;
        const char* key;
    };

    // PEAK has a row per family, which the aiff flag tells apart. Different ids may share a key:
    // MARK and "cue " both give "cuePoints".
    const Row rows[] = {
        { false, "fmt ", ChunkFate::rebuilt, "format", "format" },
        { false, "fact", ChunkFate::rebuilt, "length", "length" },
        { false, "data", ChunkFate::rebuilt, "audio", "audio" },
        { false, "ds64", ChunkFate::rebuilt, "64-bit sizes", "sizes" },
        { false, "JUNK", ChunkFate::filler, "filler", "filler" },
        { false, "junk", ChunkFate::filler, "filler", "filler" },
        { false, "PAD ", ChunkFate::filler, "filler", "filler" },
        { false, "FLLR", ChunkFate::filler, "filler", "filler" },
        { false, "PEAK", ChunkFate::outdated, "peak levels (PEAK)", "peak" },
        { false, "levl", ChunkFate::outdated, "peak envelope (levl)", "peakEnvelope" },
        { false, "bext", ChunkFate::carried, "time reference and description", "timeReference" },
        { false, "cue ", ChunkFate::carried, "cue points", "cuePoints" },
        { false, "smpl", ChunkFate::carried, "loop points and root note", "loops" },
        { false, "inst", ChunkFate::carried, "instrument", "instrument" },
        { false, "iXML", ChunkFate::carried, "iXML", "iXML" },
        { false, "_PMX", ChunkFate::carried, "XMP", "xmp" },
        { false, "acid", ChunkFate::carried, "tempo and beats (acid)", "acid" },
        { false, "cart", ChunkFate::carried, "cart", "cart" },
        { true, "COMM", ChunkFate::rebuilt, "format", "format" },
        { true, "SSND", ChunkFate::rebuilt, "audio", "audio" },
        { true, "FVER", ChunkFate::rebuilt, "format version", "formatVersion" },
        { true, "PEAK", ChunkFate::outdated, "peak levels (PEAK)", "peak" },
        { true, "MARK", ChunkFate::carried, "markers", "cuePoints" },
        { true, "INST", ChunkFate::carried, "loop points and root note", "loops" },
        { true, "COMT", ChunkFate::carried, "comments", "comments" },
        { true, "NAME", ChunkFate::carried, "tags", "tags" },
        { true, "AUTH", ChunkFate::carried, "tags", "tags" },
        { true, "(c) ", ChunkFate::carried, "tags", "tags" },
        { true, "ANNO", ChunkFate::carried, "tags", "tags" },
        { true, "ID3 ", ChunkFate::carried, "ID3 tags", "id3" },
        { true, "id3 ", ChunkFate::carried, "ID3 tags", "id3" },
        { true, "APPL", ChunkFate::carried, "application data", "application" },
    };

    // Reads exactly four bytes of `id`, which needs no terminating zero.
    const Row* rowOf (ChunkFamily family, const char* id)
    {
        for (const auto& row : rows)
            if (row.aiff == (family == ChunkFamily::aiff) && std::memcmp (row.id, id, 4) == 0)
                return &row;

        return nullptr;
    }

    // Gives 0 when the body ends before the four bytes at `at`: a number at 28 needs a body of at
    // least 32 bytes.
    juce::uint32 numberAt (const juce::MemoryBlock& body, size_t at, bool bigEndian)
    {
        if (body.getSize() < at + 4)
            return 0;

        const auto* bytes = static_cast<const char*> (body.getData()) + at;
        return bigEndian ? juce::ByteOrder::bigEndianInt (bytes) : juce::ByteOrder::littleEndianInt (bytes);
    }

    // The sub-chunks of a LIST after its list type: tags in INFO, cue names in adtl.
    int subChunks (const juce::MemoryBlock& body)
    {
        int count = 0;
        // The callback returns false from item 1,048,576 on, which bounds the count. A true result
        // adds one for the item that was cut short, so three whole items and a broken fourth count
        // as 4.
        const auto cutShort = forEachListItem (body, [&count] (const ListItem&) { return ++count < (1 << 20); });
        return cutShort ? count + 1 : count;
    }
} // namespace

ChunkFate fateOf (ChunkFamily family, const char* id)
{
    const auto* row = rowOf (family, id);
    return row != nullptr ? row->fate : ChunkFate::carried;
}

ChunkKind kindOf (ChunkFamily family, const char* id, const juce::MemoryBlock& body)
{
    const auto aiff = family == ChunkFamily::aiff;

    // Has to come before the table lookup, as LIST has no row and would end up as an unnamed
    // chunk.
    if (! aiff && std::memcmp (id, "LIST", 4) == 0)
    {
        const auto type = body.getSize() >= 4 ? juce::String (static_cast<const char*> (body.getData()), 4) : "";

        if (type == "INFO")
            return { "tags", "tags", subChunks (body) };

        if (type == "adtl")
            return { "cue names", "cueNames", subChunks (body) };

        return { "list '" + type + "'", "list:" + type, 1 };
    }

    if (const auto* row = rowOf (family, id))
    {
        // The count stays 1 unless a case below replaces it. The 32-bit counts are capped before
        // the cast, so that 0xFFFFFFFF in a cue chunk becomes 1073741824 and not a negative int. A
        // smpl chunk counts as at least 1, even with no loops or a body too short to say; a MARK
        // body starting 00 03 counts as 3.
        ChunkKind kind { row->name, row->key, 1 };

        // Counted where they say how many they hold.
        if (! aiff && std::memcmp (id, "cue ", 4) == 0)
            kind.count = static_cast<int> (std::min<juce::uint32> (numberAt (body, 0, false), 1u << 30));
        else if (! aiff && std::memcmp (id, "smpl", 4) == 0)
            kind.count = std::max (1, static_cast<int> (std::min<juce::uint32> (numberAt (body, 28, false), 1u << 20)));
        else if (aiff && std::memcmp (id, "MARK", 4) == 0 && body.getSize() >= 2)
            kind.count = juce::ByteOrder::bigEndianShort (body.getData());

        return kind;
    }

    // The name shows the id with its padding, the key drops it: "abc " gives "chunk 'abc '" and
    // "chunk:abc".
    const auto name = juce::String (id, 4);
    return { "chunk '" + name + "'", "chunk:" + name.trimEnd(), 1 };
}

} // namespace quillfern::render
