#include "render/read/TagChunks.h"

#include "render/write/ChunkWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace quillfern::render
{

namespace
{
    // Where a file's chunks hold the tags libsndfile's fields take: a RIFF
    // file's LIST/INFO items, an AIFF's text chunks.
    struct TextChunk
    {
        bool aiff;
        const char* id;
        int field; // SF_STR_*
    };

    constexpr TextChunk textChunks[] = {
        { false, "INAM", SF_STR_TITLE },  { false, "ICOP", SF_STR_COPYRIGHT }, { false, "ISFT", SF_STR_SOFTWARE },
        { false, "IART", SF_STR_ARTIST }, { false, "ICMT", SF_STR_COMMENT },   { false, "ICRD", SF_STR_DATE },
        { false, "IPRD", SF_STR_ALBUM },  { false, "IGNR", SF_STR_GENRE },     { false, "ITRK", SF_STR_TRACKNUMBER },
        { true, "NAME", SF_STR_TITLE },   { true, "AUTH", SF_STR_ARTIST },     { true, "(c) ", SF_STR_COPYRIGHT },
        { true, "ANNO", SF_STR_COMMENT },
    };

    // The text of an item to its first zero, if it is one of the tags.
    void addText (std::vector<std::pair<int, std::string>>& tags, bool aiff, const char* id, const char* text,
                  size_t size)
    {
        for (const auto& chunk : textChunks)
            if (chunk.aiff == aiff && std::memcmp (chunk.id, id, 4) == 0)
                if (const auto length = ::strnlen (text, size); length > 0)
                    tags.emplace_back (chunk.field, std::string (text, length));
    }
} // namespace

std::optional<std::vector<std::pair<int, std::string>>> tagsFromChunks (const ChunkMetadata& chunks)
{
    const auto aiff = chunks.family == ChunkFamily::aiff;
    std::optional<std::vector<std::pair<int, std::string>>> tags;

    for (const auto& chunk : chunks.chunks)
    {
        const auto& body = chunk.body;
        const auto* bytes = static_cast<const char*> (body.getData());

        if (aiff)
        {
            if (std::any_of (std::begin (textChunks), std::end (textChunks),
                             [&chunk] (const TextChunk& text)
                             { return text.aiff && std::memcmp (text.id, chunk.id, 4) == 0; }))
            {
                if (! tags.has_value())
                    tags.emplace();

                addText (*tags, true, chunk.id, bytes, body.getSize());
            }

            continue;
        }

        if (std::memcmp (chunk.id, "LIST", 4) != 0 || body.getSize() < 4 || std::memcmp (bytes, "INFO", 4) != 0)
            continue;

        if (! tags.has_value())
            tags.emplace();

        for (size_t at = 4; at + 8 <= body.getSize();)
        {
            const auto size = static_cast<size_t> (juce::ByteOrder::littleEndianInt (bytes + at + 4));

            if (size > body.getSize() - at - 8)
                break;

            addText (*tags, false, bytes + at, bytes + at + 8, size);
            at += 8 + size + (size & 1);
        }
    }

    return tags;
}

bool inTextChunks (ChunkFamily family, int field)
{
    return std::any_of (std::begin (textChunks), std::end (textChunks),
                        [family, field] (const TextChunk& text)
                        { return text.aiff == (family == ChunkFamily::aiff) && text.field == field; });
}

juce::MemoryBlock infoListBody (const std::vector<std::pair<int, std::string>>& tags)
{
    juce::MemoryOutputStream body;
    body.write ("INFO", 4);

    for (const auto& [field, text] : tags)
    {
        const auto chunk = std::find_if (std::begin (textChunks), std::end (textChunks),
                                         [field = field] (const TextChunk& c) { return ! c.aiff && c.field == field; });

        if (chunk != std::end (textChunks))
            writeChunk (body, ChunkFamily::riff, chunk->id, juce::MemoryBlock (text.c_str(), text.size() + 1));
    }

    return body.getDataSize() > 4 ? body.getMemoryBlock() : juce::MemoryBlock();
}

} // namespace quillfern::render
