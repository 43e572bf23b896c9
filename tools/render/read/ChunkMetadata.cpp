/*
 * Reads the chunks a render should keep, frames them for the output, and afterwards compares what
 * was written with what was carried. readChunkMetadata sorts the input's chunks into carried and
 * dropped, frameChunks writes the carried ones for one side of the audio at a time, and
 * compareChunks takes a second ChunkMetadata, read back from the output, to report what survived.
 */
#include "render/read/ChunkMetadata.h"

#include "render/write/ChunkWriter.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace quillfern::render
{

std::optional<ChunkMetadata> readChunkMetadata (juce::InputStream& stream)
{
    const auto map = readChunkMap (stream);

    if (! map.has_value())
        return std::nullopt;

    ChunkMetadata metadata;
    metadata.family = map->family;
    const auto* audio = map->audio();
    auto beforeAudio = true;

    for (const auto& chunk : map->chunks)
    {
        // Compares addresses, so the loop must go by reference. The flag stays true throughout if
        // the file has no audio chunk.
        if (&chunk == audio)
            beforeAudio = false;

        const auto fate = fateOf (map->family, chunk.id);

        if (fate == ChunkFate::rebuilt || fate == ChunkFate::filler)
            continue;

        const auto body = readChunkBody (stream, chunk, largestCarriedChunk);

        if (! body.has_value() || fate == ChunkFate::outdated)
        {
            // Four bytes are enough for a LIST's type or a cue count, without loading a chunk that
            // may be huge. A smpl's loop count lies further in, so a dropped one counts as 1.
            const auto head = readBytes (stream, chunk.bodyAt, std::min<juce::int64> (chunk.size, 4));
            const auto kind = kindOf (map->family, chunk.id, head.value_or (juce::MemoryBlock()));
            // A body that was read can only be here because its fate is outdated; the other two
            // reasons are for bodies that were not read.
            const auto reason = body.has_value()   ? "its numbers describe the input's audio, which the render changes"
                                : chunk.cutShort() ? "cut short by the end of the file"
                                                   : "larger than 64 MiB";
            metadata.dropped.push_back ({ kind.name, kind.key, kind.count, 0, reason });
            continue;
        }

        CarriedChunk carried;
        std::memcpy (carried.id, chunk.id, sizeof (carried.id));
        carried.rawId = chunk.rawId;
        carried.body = *body;
        carried.beforeAudio = beforeAudio;
        metadata.chunks.push_back (std::move (carried));
    }

    return metadata;
}

bool sameChunkFamily (ChunkFamily from, ChunkFamily to)
{
    // The RIFF, RF64 and W64 families count as one, so WAV to W64 is true and WAV to AIFF is
    // false.
    return (from == ChunkFamily::aiff) == (to == ChunkFamily::aiff);
}

juce::MemoryBlock frameChunks (const std::vector<CarriedChunk>& chunks, ChunkFamily family, bool beforeAudio)
{
    juce::MemoryOutputStream out;

    for (const auto& chunk : chunks)
    {
        if (chunk.beforeAudio != beforeAudio)
            continue;

        // A first byte of 0 marks a chunk known only by its 16-byte id. Other families have no
        // room for that id, so it is left out here and compareChunks reports it as not kept.
        if (chunk.id[0] != 0)
            writeChunk (out, family, chunk.id, chunk.body);
        else if (family == ChunkFamily::w64)
            writeChunk (out, family, chunk.rawId, chunk.body);
    }

    return out.getMemoryBlock();
}

MetadataOutcome compareChunks (const ChunkMetadata& carried, const std::optional<ChunkMetadata>& written)
{
    MetadataOutcome outcome;
    // Brings both kinds of id to 16 bytes, so that a chunk carried from a WAV matches its copy in
    // a W64.
    const auto idOf = [] (const CarriedChunk& c) { return c.id[0] != 0 ? w64IdOf (c.id) : c.rawId; };

    // The written chunks of each id, in order, to match with the carried ones by occurrence.
    std::map<std::array<unsigned char, 16>, std::vector<const CarriedChunk*>> writtenById;
    std::map<std::array<unsigned char, 16>, size_t> seen;

    if (written.has_value())
        for (const auto& chunk : written->chunks)
            writtenById[idOf (chunk)].push_back (&chunk);

    for (const auto& chunk : carried.chunks)
    {
        const auto id = idOf (chunk);
        // Counts from 0 per id. With two APPL chunks carried and one written, the first is
        // compared with the written one and the second finds none.
        const auto occurrence = seen[id]++;
        const auto& candidates = writtenById[id];
        const auto* found = occurrence < candidates.size() ? candidates[occurrence] : nullptr;

        const auto kind = kindOf (carried.family, chunk.id, chunk.body);
        // The whole body must match; one changed byte reports none of the chunk's items as kept.
        const auto kept = found != nullptr && found->body == chunk.body;
        outcome.add ({ kind.name, kind.key, kind.count, kept ? kind.count : 0,
                       kept               ? juce::String()
                       : chunk.id[0] == 0 ? "a W64 chunk with no four-character name"
                                          : "it did not read back as it was written" });
    }

    for (const auto& fate : carried.dropped)
        outcome.add (fate);

    return outcome;
}

} // namespace quillfern::render
