#include "render/write/LargeWaveChunks.h"

#include "render/read/ChunkReader.h"
#include "render/write/ChunkWriter.h"
#include "render/read/CueList.h"
#include "render/read/RootNote.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace quillfern::render
{

namespace
{
    ChunkFamily familyOf (Container container)
    {
        return container == Container::w64 ? ChunkFamily::w64 : ChunkFamily::rf64;
    }

    constexpr size_t bextFixedSize = 602; // everything before the coding history
    constexpr juce::int64 largestChunkRead = 1 << 16;
    constexpr int mostCues = 100; // as many as libsndfile reads from any file
    constexpr int mostLoops = 16;

    void le32 (juce::MemoryOutputStream& out, juce::uint32 value)
    {
        out.writeInt (static_cast<int> (value));
    }

    void text (juce::MemoryOutputStream& out, const char* field, size_t size)
    {
        out.write (field, size);
    }

    juce::uint32 le32At (const void* data, size_t at)
    {
        return juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + at);
    }

    int loopTypeOf (int mode)
    {
        return mode == SF_LOOP_ALTERNATING ? 1 : mode == SF_LOOP_BACKWARD ? 2 : 0;
    }

    int loopModeOf (juce::uint32 type)
    {
        return type == 0   ? SF_LOOP_FORWARD
               : type == 1 ? SF_LOOP_ALTERNATING
               : type == 2 ? SF_LOOP_BACKWARD
                           : SF_LOOP_NONE;
    }

    // The sampler chunk: root note, fine tuning and loops, whose ends it
    // holds as the last sample played.
    juce::MemoryBlock smplBody (const SF_INSTRUMENT& instrument, double sampleRate)
    {
        const auto loops = std::clamp (instrument.loop_count, 0, mostLoops);
        // A pitch the chunk cannot hold is written as the bare note, and the
        // read-back names it.
        const auto root = RootNote::of (100 * instrument.basenote + instrument.detune, wavLowestCents)
                              .value_or (RootNote { std::clamp<int> (instrument.basenote, 0, 127), 0 });
        juce::MemoryOutputStream out;
        le32 (out, 0); // manufacturer
        le32 (out, 0); // product
        le32 (out, sampleRate > 0 ? static_cast<juce::uint32> (std::lround (1.0e9 / sampleRate)) : 0);
        le32 (out, static_cast<juce::uint32> (root.note));
        le32 (out, static_cast<juce::uint32> (std::llround (root.cents / 100.0 * 4294967296.0) & 0xffffffffLL));
        le32 (out, 0); // SMPTE format
        le32 (out, 0); // SMPTE offset
        le32 (out, static_cast<juce::uint32> (loops));
        le32 (out, 0); // sampler data

        for (int i = 0; i < loops; ++i)
        {
            const auto& loop = instrument.loops[i];
            le32 (out, static_cast<juce::uint32> (i));
            le32 (out, static_cast<juce::uint32> (loopTypeOf (loop.mode)));
            le32 (out, loop.start);
            le32 (out, loop.end > 0 ? loop.end - 1 : 0);
            le32 (out, 0); // fraction
            le32 (out, loop.count);
        }

        return out.getMemoryBlock();
    }

    juce::MemoryBlock cueBody (const std::vector<SF_CUE_POINT>& cues)
    {
        const auto count = cues.size();
        juce::MemoryOutputStream out;
        le32 (out, static_cast<juce::uint32> (count));

        for (size_t i = 0; i < count; ++i)
        {
            const auto& cue = cues[i];
            le32 (out, static_cast<juce::uint32> (cue.indx));
            le32 (out, cue.position);
            out.write ("data", 4);
            le32 (out, static_cast<juce::uint32> (cue.chunk_start));
            le32 (out, static_cast<juce::uint32> (cue.block_start));
            le32 (out, cue.sample_offset);
        }

        return out.getMemoryBlock();
    }

    juce::MemoryBlock bextBody (const SF_BROADCAST_INFO& info)
    {
        juce::MemoryOutputStream out;
        text (out, info.description, sizeof (info.description));
        text (out, info.originator, sizeof (info.originator));
        text (out, info.originator_reference, sizeof (info.originator_reference));
        text (out, info.origination_date, sizeof (info.origination_date));
        text (out, info.origination_time, sizeof (info.origination_time));
        le32 (out, info.time_reference_low);
        le32 (out, info.time_reference_high);
        out.writeShort (info.version);
        text (out, info.umid, sizeof (info.umid));

        for (const auto value : { info.loudness_value, info.loudness_range, info.max_true_peak_level,
                                  info.max_momentary_loudness, info.max_shortterm_loudness })
            out.writeShort (value);

        text (out, info.reserved, sizeof (info.reserved));
        text (out, info.coding_history, std::min<size_t> (info.coding_history_size, sizeof (info.coding_history)));
        return out.getMemoryBlock();
    }

    std::optional<SF_INSTRUMENT> instrumentFrom (const juce::MemoryBlock& body)
    {
        if (body.getSize() < 36)
            return std::nullopt;

        const auto* data = body.getData();
        SF_INSTRUMENT instrument {};
        instrument.basenote = static_cast<char> (std::min<juce::uint32> (le32At (data, 12), 127));
        instrument.detune = static_cast<char> (std::lround (le32At (data, 16) / 4294967296.0 * 100.0) % 100);
        instrument.key_lo = 0;
        instrument.key_hi = 127;
        instrument.velocity_lo = 1;
        instrument.velocity_hi = 127;
        instrument.gain = 1;
        const auto stored = std::min<size_t> (le32At (data, 28), (body.getSize() - 36) / 24);
        instrument.loop_count = static_cast<int> (std::min<size_t> (stored, mostLoops));

        for (int i = 0; i < instrument.loop_count; ++i)
        {
            const auto at = 36 + 24 * static_cast<size_t> (i);
            auto& loop = instrument.loops[i];
            loop.mode = loopModeOf (le32At (data, at + 4));
            loop.start = le32At (data, at + 8);
            loop.end = le32At (data, at + 12) + 1;
            loop.count = le32At (data, at + 20);
        }

        return instrument;
    }

    std::vector<SF_CUE_POINT> cuesFrom (const juce::MemoryBlock& body)
    {
        std::vector<SF_CUE_POINT> cues;

        if (body.getSize() < 4)
            return cues;

        const auto* data = body.getData();
        const auto count = std::min<size_t> ({ le32At (data, 0), (body.getSize() - 4) / 24, size_t { mostCues } });

        for (size_t i = 0; i < count; ++i)
        {
            const auto at = 4 + 24 * i;
            SF_CUE_POINT cue {};
            cue.indx = static_cast<int32_t> (le32At (data, at));
            cue.position = le32At (data, at + 4);
            std::memcpy (&cue.fcc_chunk, static_cast<const char*> (data) + at + 8, 4);
            cue.chunk_start = static_cast<int32_t> (le32At (data, at + 12));
            cue.block_start = static_cast<int32_t> (le32At (data, at + 16));
            cue.sample_offset = le32At (data, at + 20);
            cues.push_back (cue);
        }

        return cues;
    }

    std::optional<SF_BROADCAST_INFO> broadcastFrom (const juce::MemoryBlock& body)
    {
        if (body.getSize() < bextFixedSize)
            return std::nullopt;

        const auto* data = static_cast<const char*> (body.getData());
        SF_BROADCAST_INFO info {};
        size_t at = 0;
        const auto field = [&] (char* target, size_t size)
        {
            std::memcpy (target, data + at, size);
            at += size;
        };

        field (info.description, sizeof (info.description));
        field (info.originator, sizeof (info.originator));
        field (info.originator_reference, sizeof (info.originator_reference));
        field (info.origination_date, sizeof (info.origination_date));
        field (info.origination_time, sizeof (info.origination_time));
        info.time_reference_low = le32At (data, at);
        info.time_reference_high = le32At (data, at + 4);
        info.version = static_cast<short> (juce::ByteOrder::littleEndianShort (data + at + 8));
        at += 10;
        field (info.umid, sizeof (info.umid));

        for (auto* value : { &info.loudness_value, &info.loudness_range, &info.max_true_peak_level,
                             &info.max_momentary_loudness, &info.max_shortterm_loudness })
        {
            *value = static_cast<int16_t> (juce::ByteOrder::littleEndianShort (data + at));
            at += 2;
        }

        field (info.reserved, sizeof (info.reserved));
        info.coding_history_size =
            static_cast<uint32_t> (std::min (body.getSize() - bextFixedSize, sizeof (info.coding_history)));
        field (info.coding_history, info.coding_history_size);
        return info;
    }

} // namespace

bool takesLargeWaveChunks (Container container)
{
    return container == Container::wav || container == Container::rf64 || container == Container::w64;
}

juce::MemoryBlock largeWaveChunks (Container container, const FileMetadata& metadata, double sampleRate)
{
    juce::MemoryOutputStream chunks;

    if (! takesLargeWaveChunks (container))
        return {};

    if (container == Container::w64 && metadata.broadcast.has_value())
        writeChunk (chunks, familyOf (container), "bext", bextBody (*metadata.broadcast));

    if (metadata.instrument.has_value())
        writeChunk (chunks, familyOf (container), "smpl", smplBody (*metadata.instrument, sampleRate));

    if (! metadata.cues.empty())
        writeChunk (chunks, familyOf (container), "cue ", cueBody (metadata.cues));

    if (const auto labels = cueLabelsBody (metadata.cues); ! labels.isEmpty())
        writeChunk (chunks, familyOf (container), "LIST", labels);

    return chunks.getMemoryBlock();
}

void readLargeWaveChunks (Container container, juce::InputStream& stream, FileMetadata& metadata)
{
    if (! takesLargeWaveChunks (container))
        return;

    std::optional<SF_INSTRUMENT> instrument;
    std::optional<SF_BROADCAST_INFO> broadcast;
    std::vector<SF_CUE_POINT> cues;

    const auto map = readChunkMap (stream);

    for (const auto& chunk : map.has_value() ? map->chunks : std::vector<Chunk> {})
    {
        const auto wanted = chunk.is ("smpl") || chunk.is ("cue ") || chunk.is ("bext");
        const auto body = wanted ? readChunkBody (stream, chunk, largestChunkRead) : std::nullopt;

        if (! body.has_value())
            continue;

        if (chunk.is ("smpl") && ! instrument.has_value())
            instrument = instrumentFrom (*body);
        else if (chunk.is ("cue ") && cues.empty())
            cues = cuesFrom (*body);
        else if (chunk.is ("bext") && ! broadcast.has_value())
            broadcast = broadcastFrom (*body);
    }

    if (! metadata.instrument.has_value())
        metadata.instrument = instrument;

    if (metadata.cues.empty())
        metadata.cues = cues;

    if (! metadata.broadcast.has_value())
        metadata.broadcast = broadcast;
}

} // namespace quillfern::render
