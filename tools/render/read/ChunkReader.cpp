/*
 * Finds the chunks of an audio file by stepping from header to header, loading no contents but the
 * sizes in a ds64. readChunkMap takes the family from the file's first bytes and hands the stream
 * to a Walker, which turns each header into a Chunk and works out from its size where the next one
 * starts. The map holds offsets, not data, so readBytes and readChunkBody need the same stream to
 * fetch contents later. Those two can leave the stream position moved, while readChunkMap puts it
 * back.
 */
#include "render/read/ChunkReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace quillfern::render
{

namespace
{
    // A damaged file can declare chunk after empty chunk; past this many the
    // list is not worth keeping.
    constexpr size_t mostChunks = 1 << 16;

    // Each byte lands at bit 8 * i, with i counted from the least significant end, so the result
    // does not depend on the machine's byte order. Big-endian 00 00 01 02 takes 2 first, then 1 <<
    // 8, and gives 258. A width above 8 would shift past the 64 bits.
    juce::uint64 numberAt (const unsigned char* bytes, int width, bool bigEndian)
    {
        juce::uint64 value = 0;

        for (int i = 0; i < width; ++i)
            value |= static_cast<juce::uint64> (bytes[bigEndian ? width - 1 - i : i]) << (8 * i);

        return value;
    }

    bool isPrintable (const unsigned char* id)
    {
        return std::all_of (id, id + 4, [] (unsigned char c) { return c >= 0x20 && c < 0x7f; });
    }

    class Walker
    {
    public:
        // A stream that does not know its length reports a negative one; taken as 0, it makes
        // every readHeader fail and the map come out empty.
        Walker (juce::InputStream& s, ChunkFamily family)
            : stream (s), layout (layoutOf (family)), length (std::max<juce::int64> (0, s.getTotalLength()))
        {
        }

        // The header at `at`, if the file holds one there.
        bool readHeader (juce::int64 at, unsigned char* header) const
        {
            const auto size = layout.headerSize();
            return at >= 0 && at + size <= length && stream.setPosition (at) && stream.read (header, size) == size;
        }

        // Whether a chunk plausibly starts at `at`: four printable characters
        // (or a W64 id of the RIFF form) and, when asked, a size the file holds.
        bool plausibleAt (juce::int64 at, bool sizeMustFit) const
        {
            unsigned char header[24] {};

            if (! readHeader (at, header))
                return false;

            const auto w64 = layout.idWidth == 16;

            if (w64 ? std::memcmp (header + 4, w64IdOf ("    ").data() + 4, 12) != 0 : ! isPrintable (header))
                return false;

            const auto size = numberAt (header + layout.idWidth, layout.sizeWidth, layout.bigEndian);
            return ! sizeMustFit || size <= static_cast<juce::uint64> (length - at);
        }

        ChunkMap walk()
        {
            ChunkMap map;
            map.family = layout.family;
            std::optional<juce::uint64> ds64Data;
            const auto headerSize = layout.headerSize();

            for (auto at = layout.firstChunkAt; map.chunks.size() < mostChunks;)
            {
                Chunk chunk;
                unsigned char header[24] {};

                if (! readHeader (at, header))
                    break;

                std::memcpy (chunk.rawId.data(), header, static_cast<size_t> (layout.idWidth));

                if (layout.idWidth == 4 || std::memcmp (header + 4, w64IdOf ("    ").data() + 4, 12) == 0)
                    std::memcpy (chunk.id, header, 4);

                auto declared = numberAt (header + layout.idWidth, layout.sizeWidth, layout.bigEndian);

                if (layout.sizeCountsHeader)
                {
                    if (declared < static_cast<juce::uint64> (headerSize))
                        break; // cannot even hold itself

                    declared -= static_cast<juce::uint64> (headerSize);
                }

                chunk.at = at;
                chunk.bodyAt = at + headerSize;
                const auto remaining = static_cast<juce::uint64> (std::max<juce::int64> (0, length - chunk.bodyAt));

                // The 64-bit data size sits 8 bytes into ds64, after the size of the whole file.
                // It has to be picked up before the data chunk is met, since the walk does not go
                // back.
                if (layout.family == ChunkFamily::rf64 && chunk.is ("ds64") && declared >= 16)
                    if (const auto sizes = readBytes (stream, chunk.bodyAt, 16))
                        ds64Data = juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (sizes->getData()) + 8);

                if (chunk.is ("data") && layout.idWidth == 4 && declared == 0xffffffffu)
                {
                    // RF64 keeps the real size in its ds64 chunk; without one, as
                    // in a WAV, the data runs to the end.
                    if (layout.family == ChunkFamily::rf64 && ds64Data.has_value())
                        declared = *ds64Data;
                    else
                        chunk.lengthUnwritten = true;
                }
                else if (chunk.is ("data") && layout.family == ChunkFamily::riff && declared == 0 && remaining > 0
                         && ! plausibleAt (chunk.bodyAt, true))
                {
                    // 0 with audio after it, not another chunk: a recorder
                    // that stopped before it could fill in the length.
                    chunk.lengthUnwritten = true;
                }

                // Taking all that remains makes cutShort() false, so the chunk counts as whole,
                // and the next header would lie at or past the end, which ends the loop.
                if (chunk.lengthUnwritten)
                    declared = remaining;

                chunk.declared = declared;
                // declared stays uncapped while size is held to the file: 1000 declared with 600
                // left gives size 600, and that difference is what cutShort() reports.
                chunk.size = static_cast<juce::int64> (std::min (declared, remaining));
                map.chunks.push_back (chunk);

                if (chunk.cutShort())
                    break; // nothing can follow a chunk that runs past the end

                const auto end = chunk.bodyAt + chunk.size;
                // Rounds the file offset, not the chunk's size, up to the next boundary: an end at
                // 101 becomes 102 with an alignment of 2 and 104 with 8, and 104 stays 104.
                const auto aligned = (end + layout.alignment - 1) / layout.alignment * layout.alignment;

                // A writer that left out the pad byte: the next chunk starts
                // right after this one.
                at = aligned != end && ! plausibleAt (aligned, false) && plausibleAt (end, false) ? end : aligned;
            }

            return map;
        }

    private:
        juce::InputStream& stream;
        const ChunkLayout& layout;
        juce::int64 length;
    };
} // namespace

bool Chunk::is (const char* fourCharacters) const noexcept
{
    return std::memcmp (id, fourCharacters, 4) == 0;
}

const Chunk* ChunkMap::find (const char* id) const
{
    const auto found = std::find_if (chunks.begin(), chunks.end(), [id] (const Chunk& c) { return c.is (id); });
    // With duplicates the first in file order wins. The pointer goes into the map's own vector, so
    // it lasts no longer than the map and breaks if chunks is changed.
    return found != chunks.end() ? &*found : nullptr;
}

int ChunkMap::count (const char* id) const
{
    return static_cast<int> (std::count_if (chunks.begin(), chunks.end(), [id] (const Chunk& c) { return c.is (id); }));
}

std::optional<ChunkMap> readChunkMap (juce::InputStream& stream)
{
    const auto start = stream.getPosition();
    unsigned char header[40] {};
    // A failed read can return -1; as 0 bytes it reaches familyOfHeader as an empty header instead
    // of a huge size_t.
    const auto got =
        stream.setPosition (0) ? std::max (0, static_cast<int> (stream.read (header, sizeof (header)))) : 0;
    const auto family = familyOfHeader (header, static_cast<size_t> (got));
    std::optional<ChunkMap> map;

    if (family.has_value())
        map = Walker (stream, *family).walk();

    stream.setPosition (start);
    return map;
}

std::optional<juce::MemoryBlock> readBytes (juce::InputStream& stream, juce::int64 at, juce::int64 size)
{
    // The stream's read takes an int, hence the upper limit. Checking the range before allocating
    // keeps a false size from claiming memory for bytes the file does not hold.
    if (size < 0 || size > std::numeric_limits<int>::max() || at < 0 || at + size > stream.getTotalLength()
        || ! stream.setPosition (at))
        return std::nullopt;

    juce::MemoryBlock bytes (static_cast<size_t> (size));

    if (stream.read (bytes.getData(), static_cast<int> (size)) != static_cast<int> (size))
        return std::nullopt;

    return bytes;
}

std::optional<juce::MemoryBlock> readChunkBody (juce::InputStream& stream, const Chunk& chunk, juce::int64 most)
{
    if (chunk.cutShort() || chunk.size > most)
        return std::nullopt;

    return readBytes (stream, chunk.bodyAt, chunk.size);
}

} // namespace quillfern::render
