#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstring>

namespace quillfern::render
{

// One item of a RIFF LIST chunk: its four-character id and its contents.
struct ListItem
{
    const char* id;
    const char* bytes;
    size_t size;
};

// Whether a chunk is a LIST of the given type ("INFO", "adtl").
inline bool isListOf (const char* chunkId, const juce::MemoryBlock& body, const char* type)
{
    return std::memcmp (chunkId, "LIST", 4) == 0 && body.getSize() >= 4 && std::memcmp (body.getData(), type, 4) == 0;
}

// The items of a LIST chunk's contents after its type (INFO's tags, adtl's
// cue names), in order, each padded to an even size. The walk ends at the
// contents' end, where `visit` returns false, or at an item whose size runs
// past the end; true only in that last case.
template <typename Visit>
bool forEachListItem (const juce::MemoryBlock& body, Visit&& visit)
{
    const auto* bytes = static_cast<const char*> (body.getData());

    for (size_t at = 4; at + 8 <= body.getSize();)
    {
        const auto size = static_cast<size_t> (juce::ByteOrder::littleEndianInt (bytes + at + 4));

        if (size > body.getSize() - at - 8)
            return true;

        if (! visit (ListItem { bytes + at, bytes + at + 8, size }))
            return false;

        at += 8 + size + (size & 1);
    }

    return false;
}

} // namespace quillfern::render
