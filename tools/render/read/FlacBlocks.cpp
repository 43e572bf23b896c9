/*
 * Carries the descriptive metadata blocks of one FLAC file into another through libFLAC, then
 * checks the result by parsing the raw bytes without it. read() clones the blocks out of a libFLAC
 * chain, and writeInto() later puts them behind the stream info of a finished file. For the check,
 * rawFlacBlocks() lists the blocks of each stream it is given, and compareFlacBlocks() pairs two
 * such lists into a MetadataOutcome. Both readers filter with describesStream(), so the blocks
 * counted are the same kinds as the blocks carried.
 */
#include "render/read/FlacBlocks.h"

#include <FLAC/metadata.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sys/types.h>
#include <unistd.h>

namespace quillfern::render
{

namespace
{
    // Blocks that describe the stream, and room: the written file has its own.
    bool describesStream (int type)
    {
        return type == FLAC__METADATA_TYPE_STREAMINFO || type == FLAC__METADATA_TYPE_PADDING
               || type == FLAC__METADATA_TYPE_SEEKTABLE;
    }

    FILE* fileOf (FLAC__IOHandle handle)
    {
        return static_cast<FILE*> (handle);
    }

    // libFLAC's file operations on a stdio stream.
    const FLAC__IOCallbacks stdioCallbacks {
        [] (void* p, size_t size, size_t n, FLAC__IOHandle h) { return std::fread (p, size, n, fileOf (h)); },
        [] (const void* p, size_t size, size_t n, FLAC__IOHandle h) { return std::fwrite (p, size, n, fileOf (h)); },
        [] (FLAC__IOHandle h, FLAC__int64 offset, int whence)
        { return ::fseeko (fileOf (h), static_cast<off_t> (offset), whence); },
        [] (FLAC__IOHandle h) { return static_cast<FLAC__int64> (::ftello (fileOf (h))); },
        [] (FLAC__IOHandle h) { return std::feof (fileOf (h)); },
        nullptr,
    };

    // unique_ptr does not call its deleter on null, so a failed fopen can be held in a StdioFile
    // and tested afterwards.
    struct FileCloser
    {
        void operator() (FILE* file) const { std::fclose (file); }
    };

    using StdioFile = std::unique_ptr<FILE, FileCloser>;

    struct ChainDeleter
    {
        void operator() (FLAC__Metadata_Chain* chain) const { FLAC__metadata_chain_delete (chain); }
    };

    struct IteratorDeleter
    {
        void operator() (FLAC__Metadata_Iterator* iterator) const { FLAC__metadata_iterator_delete (iterator); }
    };

    using Chain = std::unique_ptr<FLAC__Metadata_Chain, ChainDeleter>;
    using Iterator = std::unique_ptr<FLAC__Metadata_Iterator, IteratorDeleter>;

    // Null stands both for a chain that could not be allocated and for a file libFLAC cannot read.
    // The file stays the caller's: the callbacks have no close operation.
    Chain readChain (FILE* file)
    {
        Chain chain (FLAC__metadata_chain_new());

        if (chain == nullptr || ! FLAC__metadata_chain_read_with_callbacks (chain.get(), file, stdioCallbacks))
            return nullptr;

        return chain;
    }

    // Copies the whole of `from` over `to`, which then ends where it ends.
    bool copyOver (FILE* from, FILE* to)
    {
        char buffer[1 << 16];
        // Both streams have been used by libFLAC before this. Rewinding puts them at the start,
        // and it is also the repositioning that stdio requires between reading and writing on one
        // update stream.
        std::rewind (from);
        std::rewind (to);

        // A short last read is written with its own length: 70000 bytes go as 65536 and then 4464.
        for (size_t got; (got = std::fread (buffer, 1, sizeof (buffer), from)) > 0;)
            if (std::fwrite (buffer, 1, got, to) != got)
                return false;

        // The position after the last write is the new length. The buffered bytes have to reach
        // the file before it is cut there, or a longer old file would leave its tail behind the
        // new audio.
        return std::fflush (to) == 0 && ::ftruncate (::fileno (to), ::ftello (to)) == 0;
    }

    // What a block holds, as the summary counts it.
    MetadataFate fateOf (const RawFlacBlock& block)
    {
        const auto* bytes = static_cast<const char*> (block.body.getData());
        const auto size = block.body.getSize();

        switch (block.type)
        {
        case FLAC__METADATA_TYPE_VORBIS_COMMENT:
        {
            // The vendor string, then the number of comments.
            const auto vendor = size >= 4 ? juce::ByteOrder::littleEndianInt (bytes) : 0u;
            const auto count = size >= 8u + vendor ? juce::ByteOrder::littleEndianInt (bytes + 4 + vendor) : 1u;
            // The count comes from the file, so it is capped at 2^30 to stay positive as an int.
            return { "tags", "tags", static_cast<int> (std::min<juce::uint32> (count, 1u << 30)), 0, {} };
        }
        case FLAC__METADATA_TYPE_PICTURE:
            return { "pictures", "pictures", 1, 0, {} };
        case FLAC__METADATA_TYPE_APPLICATION:
            return { "application data", "application", 1, 0, {} };
        case FLAC__METADATA_TYPE_CUESHEET:
            return { "cue sheet", "cueSheet", 1, 0, {} };
        default:
            return { "FLAC block " + juce::String (block.type), "flacBlock:" + juce::String (block.type), 1, 0, {} };
        }
    }
} // namespace

// Blocks held here were made by libFLAC's clone, so libFLAC has to free them too. Defined here, it
// lets the header do with a forward declaration of the block type.
void FlacBlocks::Free::operator() (FLAC__StreamMetadata* block) const
{
    FLAC__metadata_object_delete (block);
}

// The blocks are held by unique_ptr, so a set can be moved but not copied.
FlacBlocks::~FlacBlocks() = default;
FlacBlocks::FlacBlocks (FlacBlocks&&) noexcept = default;
FlacBlocks& FlacBlocks::operator= (FlacBlocks&&) noexcept = default;

std::optional<FlacBlocks> FlacBlocks::read (const juce::File& file)
{
    const StdioFile stream (std::fopen (file.getFullPathName().toRawUTF8(), "rb"));
    const auto chain = stream != nullptr ? readChain (stream.get()) : nullptr;
    const Iterator iterator (FLAC__metadata_iterator_new());

    if (chain == nullptr || iterator == nullptr)
        return std::nullopt;

    FlacBlocks result;
    FLAC__metadata_iterator_init (iterator.get(), chain.get());

    do
    {
        // In a do-while loop, continue goes to the condition, so the iterator still advances past
        // a skipped block.
        if (describesStream (FLAC__metadata_iterator_get_block_type (iterator.get())))
            continue;

        // The chain owns its blocks and frees them when this method returns, so the result needs
        // copies of its own.
        auto* copy = FLAC__metadata_object_clone (FLAC__metadata_iterator_get_block (iterator.get()));

        if (copy == nullptr)
            return std::nullopt;

        result.blocks.emplace_back (copy);
    } while (FLAC__metadata_iterator_next (iterator.get()));

    return result;
}

juce::Result FlacBlocks::writeInto (const juce::File& written) const
{
    const auto failed = [] (const char* what) { return juce::Result::fail (juce::String ("cannot ") + what); };
    const StdioFile stream (std::fopen (written.getFullPathName().toRawUTF8(), "r+b"));
    const auto chain = stream != nullptr ? readChain (stream.get()) : nullptr;
    const Iterator iterator (FLAC__metadata_iterator_new());

    if (chain == nullptr || iterator == nullptr)
        return failed ("read back the FLAC metadata it was written with");

    // Everything after the stream info goes, and these blocks take its place.
    FLAC__metadata_iterator_init (iterator.get(), chain.get());

    // Deleting a block leaves the iterator on the one before it, so each round steps from the
    // stream info onto the next block to go. The loop ends with the iterator back on the stream
    // info, where the insertions below start. Passing false removes a block outright instead of
    // turning it into padding.
    while (FLAC__metadata_iterator_next (iterator.get()))
        if (! FLAC__metadata_iterator_delete_block (iterator.get(), false))
            return failed ("edit its FLAC metadata");

    for (const auto& block : blocks)
    {
        // The chain takes over each block inserted into it, while this object is const and keeps
        // its own, so a clone is handed over.
        auto* copy = FLAC__metadata_object_clone (block.get());

        // A successful insertion moves the iterator onto the new block. The next one therefore
        // lands behind it, which keeps the blocks in order.
        if (copy == nullptr || ! FLAC__metadata_iterator_insert_block_after (iterator.get(), copy))
        {
            FLAC__metadata_object_delete (copy);
            return failed ("add the FLAC metadata blocks");
        }
    }

    // Where the blocks fit in the room there is, the file is edited in place;
    // otherwise libFLAC writes it anew beside, and that is copied over it (a
    // file being written has no name to rename onto).
    if (! FLAC__metadata_chain_check_if_tempfile_needed (chain.get(), true))
        return FLAC__metadata_chain_write_with_callbacks (chain.get(), true, stream.get(), stdioCallbacks)
                   ? juce::Result::ok()
                   : failed ("write its FLAC metadata");

    // The temporary file has no lasting name and disappears when it is closed, on the failing
    // paths as well.
    const StdioFile rewritten (std::tmpfile());

    if (rewritten == nullptr
        || ! FLAC__metadata_chain_write_with_callbacks_and_tempfile (chain.get(), true, stream.get(), stdioCallbacks,
                                                                     rewritten.get(), stdioCallbacks)
        || ! copyOver (rewritten.get(), stream.get()))
        return failed ("write its FLAC metadata");

    return juce::Result::ok();
}

std::optional<std::vector<RawFlacBlock>> rawFlacBlocks (juce::InputStream& stream)
{
    // Parsing starts from the first byte wherever the stream stood before, and a stream without
    // the marker gives nothing.
    char magic[4] {};

    if (! stream.setPosition (0) || stream.read (magic, 4) != 4 || std::memcmp (magic, "fLaC", 4) != 0)
        return std::nullopt;

    std::vector<RawFlacBlock> blocks;

    // The walk ends only at the block flagged as last. If the stream runs out before that, the
    // result is nothing, not a partial list.
    for (auto last = false; ! last;)
    {
        unsigned char header[4] {};

        if (stream.read (header, 4) != 4)
            return std::nullopt;

        // The top bit of the first byte marks the last block, the other seven bits are the type,
        // and the next three bytes are the size, high byte first. Header bytes 84 00 01 2C mean
        // the last block, type 4, with 300 bytes.
        last = (header[0] & 0x80) != 0;
        const auto type = header[0] & 0x7f;
        const auto size = (header[1] << 16) | (header[2] << 8) | header[3];
        RawFlacBlock block { type, juce::MemoryBlock (static_cast<size_t> (size)) };

        if (stream.read (block.body.getData(), size) != size)
            return std::nullopt;

        // The filter comes after the body has been read, because reading it is what moves the
        // stream on to the next header.
        if (! describesStream (type))
            blocks.push_back (std::move (block));
    }

    return blocks;
}

// Blocks are paired by type and by their place among blocks of that type. If pictures A and B were
// carried and only B was written, A is compared with B and B has no partner, so neither counts as
// kept. Where `written` is nothing, no block is kept.
MetadataOutcome compareFlacBlocks (const std::vector<RawFlacBlock>& carried,
                                   const std::optional<std::vector<RawFlacBlock>>& written)
{
    MetadataOutcome outcome;
    std::map<int, std::vector<const RawFlacBlock*>> writtenByType;
    std::map<int, size_t> seen;

    if (written.has_value())
        for (const auto& block : *written)
            writtenByType[block.type].push_back (&block);

    for (const auto& block : carried)
    {
        const auto occurrence = seen[block.type]++;
        const auto& candidates = writtenByType[block.type];
        const auto kept = occurrence < candidates.size() && candidates[occurrence]->body == block.body;
        auto fate = fateOf (block);
        // A block is kept whole or not at all: a comment block with 12 tags that differs in one
        // byte counts as 0 of 12.
        fate.kept = kept ? fate.count : 0;
        fate.reason = kept ? juce::String() : "it did not read back as it was written";
        outcome.add (fate);
    }

    return outcome;
}

} // namespace quillfern::render
