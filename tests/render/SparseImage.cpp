/*
 * Holds a large file's contents in memory without storing its long stretches of zeros. The writer
 * appends each block with its start position, but for a long all-zero block it only moves the
 * position and the length on. Reading starts from zeros and lays the kept blocks over them, so
 * gaps come back as zeros.
 */
#include "SparseImage.h"

#include <algorithm>
#include <cstring>

namespace quillfern::render::testing
{

void SparseImage::read (juce::int64 at, char* target, juce::int64 size) const
{
    std::memset (target, 0, static_cast<size_t> (size));

    // Blocks are copied in the order they were written, so where two overlap the later one wins.
    for (const auto& [start, block] : kept)
    {
        // Reading 50 bytes at 100 against a block covering 120 to 200 gives from 120 and to 150:
        // 30 bytes land at target + 20.
        const auto from = std::max (at, start);
        const auto to = std::min (at + size, start + static_cast<juce::int64> (block.getSize()));

        if (from < to)
            std::memcpy (target + (from - at), static_cast<const char*> (block.getData()) + (from - start),
                         static_cast<size_t> (to - from));
    }
}

juce::MemoryBlock SparseImage::bytesAt (juce::int64 at, juce::int64 size) const
{
    juce::MemoryBlock bytes (static_cast<size_t> (size));
    read (at, static_cast<char*> (bytes.getData()), size);
    return bytes;
}

juce::uint64 SparseImage::le64At (juce::int64 at) const
{
    return juce::ByteOrder::littleEndianInt64 (bytesAt (at, 8).getData());
}

juce::String SparseImage::idAt (juce::int64 at) const
{
    const auto bytes = bytesAt (at, 4);
    return juce::String (static_cast<const char*> (bytes.getData()), 4);
}

bool SparseWriter::setPosition (juce::int64 newPosition)
{
    position = newPosition;
    return true;
}

bool SparseWriter::write (const void* data, size_t size)
{
    // All zeros when each byte equals the next and the first is 0.
    const auto* bytes = static_cast<const char*> (data);
    const auto silent = size >= 4096 && bytes[0] == 0 && std::memcmp (bytes, bytes + 1, size - 1) == 0;

    if (! silent)
        image.kept.emplace_back (position, juce::MemoryBlock (data, size));

    position += static_cast<juce::int64> (size);
    // Going back to rewrite earlier bytes must not shorten the image.
    image.length = std::max (image.length, position);
    return true;
}

bool SparseReader::setPosition (juce::int64 newPosition)
{
    position = newPosition;
    return true;
}

int SparseReader::read (void* target, int maxBytes)
{
    // With length 10, a read of 4 at position 8 gives 2 bytes, and at position 12 it gives 0, not
    // -2.
    const auto size = std::clamp<juce::int64> (image.length - position, 0, maxBytes);
    image.read (position, static_cast<char*> (target), size);
    position += size;
    return static_cast<int> (size);
}

} // namespace quillfern::render::testing
