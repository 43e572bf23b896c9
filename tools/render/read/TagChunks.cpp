/*
 * Reads tags out of RIFF, AIFF and FLAC metadata, and builds the INFO list for containers that
 * need it written by hand. One table ties each format's tag names to libsndfile's fields. The
 * readers use it to go from name to field, infoListBody() goes from field to item id, and
 * takesTag() and inTextChunks() ask whether a format has a row for a field at all. Tags without a
 * row are still reported from INFO lists and Vorbis comments, with field 0, while AIFF chunks
 * without one are passed over.
 */
#include "render/read/TagChunks.h"

#include "render/read/ListItems.h"
#include "render/write/ChunkWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace quillfern::render
{

namespace
{
    enum class TagFormat
    {
        info,  // a RIFF file's LIST/INFO
        aiff,  // an AIFF's text chunks
        vorbis // a FLAC's Vorbis comments, as libsndfile reads and writes them
    };

    // Where each format holds the tags libsndfile's fields take.
    struct TextChunk
    {
        TagFormat format;
        const char* id;
        int field; // SF_STR_*
    };

    // A new row changes at once what is recognised on reading, what takesTag() and inTextChunks()
    // answer and, for info, what infoListBody() writes. The info and aiff ids are compared as
    // exactly four characters, hence the space that ends "(c) ".
    constexpr TextChunk textChunks[] = {
        { TagFormat::info, "INAM", SF_STR_TITLE },
        { TagFormat::info, "ICOP", SF_STR_COPYRIGHT },
        { TagFormat::info, "ISFT", SF_STR_SOFTWARE },
        { TagFormat::info, "IART", SF_STR_ARTIST },
        { TagFormat::info, "ICMT", SF_STR_COMMENT },
        { TagFormat::info, "ICRD", SF_STR_DATE },
        { TagFormat::info, "IPRD", SF_STR_ALBUM },
        { TagFormat::info, "IGNR", SF_STR_GENRE },
        { TagFormat::info, "ITRK", SF_STR_TRACKNUMBER },
        { TagFormat::aiff, "NAME", SF_STR_TITLE },
        { TagFormat::aiff, "AUTH", SF_STR_ARTIST },
        { TagFormat::aiff, "(c) ", SF_STR_COPYRIGHT },
        { TagFormat::aiff, "ANNO", SF_STR_COMMENT },
        { TagFormat::vorbis, "title", SF_STR_TITLE },
        { TagFormat::vorbis, "copyright", SF_STR_COPYRIGHT },
        { TagFormat::vorbis, "software", SF_STR_SOFTWARE },
        { TagFormat::vorbis, "artist", SF_STR_ARTIST },
        { TagFormat::vorbis, "comment", SF_STR_COMMENT },
        { TagFormat::vorbis, "date", SF_STR_DATE },
        { TagFormat::vorbis, "album", SF_STR_ALBUM },
        { TagFormat::vorbis, "license", SF_STR_LICENSE },
        { TagFormat::vorbis, "tracknumber", SF_STR_TRACKNUMBER },
        { TagFormat::vorbis, "genre", SF_STR_GENRE },
    };

    // A hostile file's millions of empty items are counted, not each named.
    constexpr size_t mostTagsNamed = 1 << 16;

    // Every family but AIFF keeps its tags in a LIST/INFO chunk.
    TagFormat formatOf (ChunkFamily family)
    {
        return family == ChunkFamily::aiff ? TagFormat::aiff : TagFormat::info;
    }

    // The field the format's `name` maps to; 0 for none.
    int fieldOf (TagFormat format, const juce::String& name)
    {
        // Vorbis comment names match in any case, so "TITLE" finds "title"; chunk ids have to
        // match exactly.
        for (const auto& chunk : textChunks)
            if (chunk.format == format
                && (format == TagFormat::vorbis ? name.equalsIgnoreCase (chunk.id) : name == chunk.id))
                return chunk.field;

        return 0;
    }

    // An item's text to its first zero.
    void addText (std::vector<NamedTag>& tags, TagFormat format, const char* id, const char* text, size_t size)
    {
        // The lookup uses all four characters and only the stored name is trimmed. Trimming first
        // would turn "(c) " into "(c)", which matches no row.
        const auto name = juce::String (id, 4);
        tags.push_back ({ name.trimEnd(), fieldOf (format, name), std::string (text, ::strnlen (text, size)) });
    }
} // namespace

std::optional<std::vector<NamedTag>> tagsFromChunks (const ChunkMetadata& chunks)
{
    const auto aiff = chunks.family == ChunkFamily::aiff;
    // Stays without a value until a chunk of tags turns up. An INFO list with no items therefore
    // gives an empty vector, not nothing.
    std::optional<std::vector<NamedTag>> tags;

    for (const auto& chunk : chunks.chunks)
    {
        const auto& body = chunk.body;
        const auto* bytes = static_cast<const char*> (body.getData());

        if (aiff)
        {
            if (fieldOf (TagFormat::aiff, juce::String (chunk.id, 4)) != 0)
            {
                if (! tags.has_value())
                    tags.emplace();

                addText (*tags, TagFormat::aiff, chunk.id, bytes, body.getSize());
            }

            continue;
        }

        if (! isListOf (chunk.id, body, "INFO"))
            continue;

        if (! tags.has_value())
            tags.emplace();

        auto& found = *tags;
        // The limit covers all the INFO lists of a file together. An item that runs past the end
        // of its list ends that list only, and the tags read before it stay.
        if (found.size() < mostTagsNamed)
            forEachListItem (body,
                             [&found] (const ListItem& item)
                             {
                                 addText (found, TagFormat::info, item.id, item.bytes, item.size);
                                 return found.size() < mostTagsNamed;
                             });
    }

    return tags;
}

// The body holds the vendor string's length and text, a comment count, then each comment as a
// length and "name=text", with little-endian lengths. With a vendor string of 5 bytes, the count
// is at offset 9 and the first comment at 13. A damaged body gives the comments that came before
// the damage.
std::vector<NamedTag> tagsFromVorbisComment (const juce::MemoryBlock& body)
{
    std::vector<NamedTag> tags;
    const auto* bytes = static_cast<const char*> (body.getData());
    const auto size = body.getSize();

    // Each length is checked against what is left before it is used.
    const auto lengthAt = [bytes, size] (size_t at) -> std::optional<size_t>
    {
        if (at + 4 > size)
            return std::nullopt;

        const auto length = static_cast<size_t> (juce::ByteOrder::littleEndianInt (bytes + at));
        // The check above ensures that at + 4 is within size, so this subtraction cannot wrap.
        return length <= size - at - 4 ? std::optional (length) : std::nullopt;
    };

    const auto vendor = lengthAt (0);

    // The count takes four more bytes after the vendor string, which lengthAt() has not checked
    // for.
    if (! vendor.has_value() || 8 + *vendor > size)
        return tags;

    auto at = 8 + *vendor;

    // The count is only the file's claim: the loop also ends at the first length that does not
    // fit, or at the limit on named tags.
    for (auto count = juce::ByteOrder::littleEndianInt (bytes + 4 + *vendor); count > 0 && tags.size() < mostTagsNamed;
         --count)
    {
        const auto length = lengthAt (at);

        if (! length.has_value())
            break;

        const auto comment = juce::String::fromUTF8 (bytes + at + 4, static_cast<int> (*length));
        // Only the first "=" divides: "comment=a=b" is the name "comment" with the text "a=b".
        // Without any "=", the whole comment is the name and the text is empty.
        const auto name = comment.upToFirstOccurrenceOf ("=", false, false);
        tags.push_back ({ name, fieldOf (TagFormat::vorbis, name),
                          comment.fromFirstOccurrenceOf ("=", false, false).toStdString() });
        at += 4 + *length;
    }

    return tags;
}

// The vorbis rows serve as names because they cover every field in the table. A field outside it
// is named by its number, such as "tag 99".
juce::String fieldName (int field)
{
    for (const auto& chunk : textChunks)
        if (chunk.format == TagFormat::vorbis && chunk.field == field)
            return chunk.id;

    return "tag " + juce::String (field);
}

bool takesTag (Container container, int field)
{
    // libsndfile keeps an AIFF's software in an application chunk.
    if (container == Container::aiff && field == SF_STR_SOFTWARE)
        return true;

    // Containers other than AIFF and FLAC are answered by the INFO rows. A license, for example,
    // has a place only in FLAC.
    const auto format = container == Container::aiff   ? TagFormat::aiff
                        : container == Container::flac ? TagFormat::vorbis
                                                       : TagFormat::info;
    return std::any_of (std::begin (textChunks), std::end (textChunks),
                        [format, field] (const TextChunk& text)
                        { return text.format == format && text.field == field; });
}

// This has no exception for an AIFF's software, unlike takesTag(), so the two differ for that
// field.
bool inTextChunks (ChunkFamily family, int field)
{
    return std::any_of (std::begin (textChunks), std::end (textChunks),
                        [family, field] (const TextChunk& text)
                        { return text.format == formatOf (family) && text.field == field; });
}

juce::MemoryBlock infoListBody (const std::vector<std::pair<int, std::string>>& tags)
{
    juce::MemoryOutputStream body;
    body.write ("INFO", 4);

    for (const auto& [field, text] : tags)
    {
        // Fields without an INFO row, such as the license, are left out without an error.
        const auto chunk = std::find_if (std::begin (textChunks), std::end (textChunks),
                                         [field = field] (const TextChunk& c)
                                         { return c.format == TagFormat::info && c.field == field; });

        // The one byte added to the size is the terminating zero from c_str(), so "Rain" is stored
        // as 5 bytes.
        if (chunk != std::end (textChunks))
            writeChunk (body, ChunkFamily::riff, chunk->id, juce::MemoryBlock (text.c_str(), text.size() + 1));
    }

    // Four bytes are just the "INFO" type, meaning that no item was written.
    return body.getDataSize() > 4 ? body.getMemoryBlock() : juce::MemoryBlock();
}

} // namespace quillfern::render
