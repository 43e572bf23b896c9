#include "RenderTestSupport.h"

#include "render/read/ChunkMetadata.h"
#include "render/process/Renderer.h"
#include "render/cli/Summary.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

using namespace quillfern::render;
using namespace quillfern::render::testing;

// Files that recorders, samplers, ffmpeg, sox, flac and metaflac wrote
// (tests/fixtures/other-tools, made by its script), each rendered into every
// output format and read back by readers other than the renderer's own
// metadata code: ffprobe, metaflac, sndfile-info, and the chunk reader with
// the layouts decoded here. What the summary says of each kind is held
// against them: as many items read back equal as it says were kept, and the
// rest named with a reason.

namespace
{

const juce::File fixtures (QUILLFERN_OTHER_TOOLS_FIXTURES_DIR);

// A program's standard output; fails the test if it cannot run or fails.
juce::String outputOf (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut))
    {
        ADD_FAILURE() << command[0] << " does not run: scripts/setup.sh all installs it";
        return {};
    }

    const auto output = process.readAllProcessOutput();
    EXPECT_TRUE (process.waitForProcessToFinish (60000));
    EXPECT_EQ (process.getExitCode(), 0u) << command.joinIntoString (" ");
    return output;
}

// The file's tags as ffprobe names them (its "format" tags).
juce::var ffprobeTags (const juce::File& file)
{
    return juce::JSON::parse (outputOf ({ "ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "json",
                                          file.getFullPathName() }))["format"]["tags"];
}

bool isRiff (const juce::File& file)
{
    return file.hasFileExtension ("wav;rf64;w64");
}

juce::String hexOf (const juce::MemoryBlock& bytes)
{
    return juce::String::toHexString (bytes.getData(), static_cast<int> (bytes.getSize()), 0);
}

juce::uint32 le32 (const juce::MemoryBlock& body, size_t at)
{
    return at + 4 <= body.getSize() ? juce::ByteOrder::littleEndianInt (static_cast<const char*> (body.getData()) + at)
                                    : 0;
}

int be16 (const juce::MemoryBlock& body, size_t at)
{
    return at + 2 <= body.getSize() ? static_cast<juce::int16> (
               juce::ByteOrder::bigEndianShort (static_cast<const char*> (body.getData()) + at))
                                    : 0;
}

juce::uint32 be32 (const juce::MemoryBlock& body, size_t at)
{
    return at + 4 <= body.getSize() ? juce::ByteOrder::bigEndianInt (static_cast<const char*> (body.getData()) + at)
                                    : 0;
}

// The file's chunks as the chunk reader finds them, by identifier.
std::vector<const CarriedChunk*> chunksNamed (const ChunkMetadata& chunks, const char* id)
{
    std::vector<const CarriedChunk*> found;

    for (const auto& chunk : chunks.chunks)
        if (std::memcmp (chunk.id, id, 4) == 0)
            found.push_back (&chunk);

    return found;
}

// The sub-chunks of each LIST of `type`: (identifier, contents).
std::vector<std::pair<juce::String, juce::MemoryBlock>> listItems (const ChunkMetadata& chunks, const char* type)
{
    std::vector<std::pair<juce::String, juce::MemoryBlock>> items;

    for (const auto* list : chunksNamed (chunks, "LIST"))
    {
        const auto& body = list->body;
        const auto* bytes = static_cast<const char*> (body.getData());

        if (body.getSize() < 4 || std::memcmp (bytes, type, 4) != 0)
            continue;

        for (size_t at = 4; at + 8 <= body.getSize();)
        {
            const auto size = std::min<size_t> (le32 (body, at + 4), body.getSize() - at - 8);
            items.emplace_back (juce::String (bytes + at, 4), juce::MemoryBlock (bytes + at + 8, size));
            at += 8 + size + (size & 1);
        }
    }

    return items;
}

juce::String textOf (const juce::MemoryBlock& bytes)
{
    const auto* text = static_cast<const char*> (bytes.getData());
    return juce::String::fromUTF8 (text, static_cast<int> (::strnlen (text, bytes.getSize())));
}

// One name for a tag whatever the container calls it.
juce::String commonTagName (juce::String name)
{
    static const std::map<juce::String, juce::String> names {
        { "inam", "title" },       { "iart", "artist" },       { "icmt", "comment" },   { "isft", "software" },
        { "ignr", "genre" },       { "icrd", "date" },         { "icop", "copyright" }, { "iprd", "album" },
        { "itrk", "tracknumber" }, { "track", "tracknumber" }, { "author", "artist" },  { "encoder", "software" },
    };
    name = name.toLowerCase();
    const auto found = names.find (name);
    return found != names.end() ? found->second : name;
}

// A marker of an AIFF: its identifier, position and name.
struct Marker
{
    int id;
    juce::uint32 position;
    juce::String name;
};

std::vector<Marker> markersOf (const ChunkMetadata& chunks)
{
    std::vector<Marker> markers;

    for (const auto* mark : chunksNamed (chunks, "MARK"))
    {
        const auto& body = mark->body;
        size_t at = 2;

        for (int i = 0; i < be16 (body, 0) && at + 7 <= body.getSize(); ++i)
        {
            const auto length = static_cast<size_t> (static_cast<const unsigned char*> (body.getData())[at + 6]);
            markers.push_back ({ be16 (body, at), be32 (body, at + 2),
                                 juce::String::fromUTF8 (static_cast<const char*> (body.getData()) + at + 7,
                                                         static_cast<int> (length)) });
            at += 7 + length + ((length + 1) & 1);
        }
    }

    return markers;
}

// The marker ids an AIFF's instrument loops point at.
std::vector<int> loopMarkerIds (const ChunkMetadata& chunks)
{
    std::vector<int> ids;

    for (const auto* inst : chunksNamed (chunks, "INST"))
        for (const size_t loop : { size_t (8), size_t (14) })
            if (be16 (inst->body, loop) != 0)
                ids.insert (ids.end(), { be16 (inst->body, loop + 2), be16 (inst->body, loop + 4) });

    return ids;
}

// Cue points (and, with names, their labels) as "position" or "position name".
std::vector<juce::String> cuesOf (const ChunkMetadata& chunks, bool withNames, bool allMarkers = false)
{
    std::vector<juce::String> items;

    if (chunks.family == ChunkFamily::aiff)
    {
        const auto loops = loopMarkerIds (chunks);

        for (const auto& marker : markersOf (chunks))
            if (allMarkers || std::find (loops.begin(), loops.end(), marker.id) == loops.end())
                if (! withNames || marker.name.isNotEmpty())
                    items.push_back (juce::String (marker.position) + (withNames ? " " + marker.name : ""));

        return items;
    }

    std::map<juce::uint32, juce::String> labels;

    for (const auto& [id, body] : listItems (chunks, "adtl"))
        if (id == "labl")
            labels[le32 (body, 0)] =
                textOf (juce::MemoryBlock (static_cast<const char*> (body.getData()) + 4, body.getSize() - 4));

    for (const auto* cue : chunksNamed (chunks, "cue "))
    {
        for (juce::uint32 i = 0; i < le32 (cue->body, 0); ++i)
        {
            const auto id = le32 (cue->body, 4 + 24 * i);
            const auto position = le32 (cue->body, 4 + 24 * i + 20);

            if (! withNames)
                items.push_back (juce::String (position));
            else if (labels.count (id) > 0)
                items.push_back (juce::String (position) + " " + labels[id]);
        }
    }

    return items;
}

// Each loop with the root note's pitch in cents: "pitch 6075, forward 200-1200"
// (the end past the loop's last frame, as AIFF has it), and an AIFF
// instrument's gain unless it is 0 dB; the pitch alone when there is no loop.
std::vector<juce::String> loopsOf (const ChunkMetadata& chunks)
{
    std::vector<juce::String> items;
    juce::String pitch;
    std::vector<juce::String> loops;

    for (const auto* smpl : chunksNamed (chunks, "smpl"))
    {
        const auto& body = smpl->body;
        const auto cents = juce::roundToInt (le32 (body, 16) * 100.0 / 4294967296.0);
        pitch = "pitch " + juce::String (100 * static_cast<int> (le32 (body, 12)) + cents);
        const char* const types[] = { "forward", "alternating", "backward" };

        for (juce::uint32 i = 0; i < le32 (body, 28); ++i)
        {
            const auto at = 36 + 24 * static_cast<size_t> (i);
            loops.push_back (juce::String (types[std::min<juce::uint32> (le32 (body, at + 4), 2)]) + " "
                             + juce::String (le32 (body, at + 8)) + "-" + juce::String (le32 (body, at + 12) + 1));
        }
    }

    for (const auto* inst : chunksNamed (chunks, "INST"))
    {
        const auto* bytes = static_cast<const signed char*> (inst->body.getData());
        pitch = "pitch " + juce::String (100 * bytes[0] + bytes[1]);

        // A sampler chunk has no gain: only unity matches it.
        if (const auto gain = be16 (inst->body, 6); gain != 0)
            pitch << ", gain " << gain << " dB";
        std::map<int, juce::uint32> positions;

        for (const auto& marker : markersOf (chunks))
            positions[marker.id] = marker.position;

        for (const size_t loop : { size_t (8), size_t (14) })
            if (const auto mode = be16 (inst->body, loop); mode != 0)
                loops.push_back (juce::String (mode == 1 ? "forward" : "alternating") + " "
                                 + juce::String (positions[be16 (inst->body, loop + 2)]) + "-"
                                 + juce::String (positions[be16 (inst->body, loop + 4)]));
    }

    if (pitch.isNotEmpty() && loops.empty())
        items.push_back (pitch);

    for (const auto& loop : loops)
        items.push_back (pitch + ", " + loop);

    return items;
}

// Broadcast info but its coding history, as one item.
std::vector<juce::String> broadcastOf (const juce::File& file, const ChunkMetadata& chunks)
{
    if (file.hasFileExtension ("wav;rf64"))
    {
        // ffprobe names the fields its own way: description as comment,
        // the originator as encoded_by.
        const auto tags = ffprobeTags (file);

        if (! tags.hasProperty ("time_reference"))
            return {};

        return { tags["time_reference"].toString() + "|" + tags["comment"].toString() + "|"
                 + tags["encoded_by"].toString() + "|" + tags["originator_reference"].toString() + "|"
                 + tags["date"].toString() + "|" + tags["creation_time"].toString() };
    }

    // ffprobe reads no W64 metadata: the chunk, decoded here.
    std::vector<juce::String> items;

    for (const auto* bext : chunksNamed (chunks, "bext"))
    {
        const auto field = [&bext] (size_t at, size_t size)
        { return textOf (juce::MemoryBlock (static_cast<const char*> (bext->body.getData()) + at, size)); };
        const auto reference = (juce::uint64 (le32 (bext->body, 342)) << 32) | le32 (bext->body, 338);
        items.push_back (juce::String (reference) + "|" + field (0, 256) + "|" + field (256, 32) + "|" + field (288, 32)
                         + "|" + field (320, 10) + "|" + field (330, 8));
    }

    return items;
}

// Tags as "name=text": a FLAC's Vorbis comments through metaflac, repeated
// keys each; an AIFF's text chunks, and a WAV's or RF64's INFO, through
// ffprobe; INFO from the chunks where ffprobe cannot tell it from the
// broadcast chunk's fields, and in a W64, which ffprobe reads no tags from.
std::vector<juce::String> tagsOf (const juce::File& file, const ChunkMetadata* chunks)
{
    std::vector<juce::String> items;

    if (file.hasFileExtension ("flac"))
    {
        // A comment's text may run over several lines.
        const auto exported =
            outputOf ({ "metaflac", "--no-utf8-convert", "--export-tags-to=-", file.getFullPathName() });

        for (const auto& line : juce::StringArray::fromLines (exported))
        {
            if (line.containsChar ('='))
                items.push_back (commonTagName (line.upToFirstOccurrenceOf ("=", false, false)) + "="
                                 + line.fromFirstOccurrenceOf ("=", false, false));
            else if (! items.empty())
                items.back() << "\n" << line;
        }

        if (! items.empty() && exported.endsWith ("\n"))
            items.back() = items.back().trimCharactersAtEnd ("\n");

        return items;
    }

    // ffprobe reads an AIFF's text chunks, and a WAV's or RF64's INFO where no
    // broadcast chunk lends its names (comment, date) to other fields.
    const auto hasBroadcast = chunks != nullptr && ! chunksNamed (*chunks, "bext").empty();

    if (file.hasFileExtension ("aiff") || (file.hasFileExtension ("wav;rf64") && ! hasBroadcast))
    {
        const auto tags = ffprobeTags (file);

        if (auto* object = tags.getDynamicObject())
            for (const auto& property : object->getProperties())
                items.push_back (commonTagName (property.name.toString()) + "=" + property.value.toString());

        return items;
    }

    for (const auto& [id, body] : listItems (*chunks, "INFO"))
        items.push_back (commonTagName (id) + "=" + textOf (body));

    return items;
}

// The pictures of a FLAC, through metaflac (the first only: the fixtures hold one).
std::vector<juce::String> picturesOf (const juce::File& file, const juce::File& scratch)
{
    if (! file.hasFileExtension ("flac")
        || ! outputOf ({ "metaflac", "--list", "--block-type=PICTURE", file.getFullPathName() }).contains ("PICTURE"))
        return {};

    outputOf ({ "metaflac", "--export-picture-to=" + scratch.getFullPathName(), file.getFullPathName() });
    juce::MemoryBlock bytes;
    scratch.loadFileAsData (bytes);
    return { hexOf (bytes) };
}

// Whole chunks: a kind the summary names after one chunk.
std::vector<juce::String> bodiesOf (const ChunkMetadata& chunks, const char* id)
{
    std::vector<juce::String> items;

    for (const auto* chunk : chunksNamed (chunks, id))
        items.push_back (hexOf (chunk->body));

    return items;
}

// What the readers find of one kind, by the summary's name for it.
std::vector<juce::String> itemsOf (const juce::String& kind, const juce::File& file, const juce::File& scratch)
{
    std::optional<ChunkMetadata> chunks;

    if (! file.hasFileExtension ("flac"))
    {
        juce::FileInputStream stream (file);
        chunks = readChunkMetadata (stream);
        EXPECT_TRUE (chunks.has_value()) << file.getFileName();
    }

    if (kind == "tags")
        return tagsOf (file, chunks ? &*chunks : nullptr);

    if (kind == "pictures")
        return picturesOf (file, scratch);

    if (! chunks.has_value())
        return {};

    if (kind == "time reference and description")
        return broadcastOf (file, *chunks);

    if (kind == "cue points" || kind == "cue names" || kind == "markers")
        return cuesOf (*chunks, kind != "cue points", kind == "markers");

    if (kind == "loop points and root note")
        return loopsOf (*chunks);

    const std::map<juce::String, const char*> wholeChunks {
        { "iXML", "iXML" },       { "XMP", "_PMX" }, { "comments", "COMT" }, { "application data", "APPL" },
        { "instrument", "inst" },
    };

    if (const auto found = wholeChunks.find (kind); found != wholeChunks.end())
        return bodiesOf (*chunks, found->second);

    if (kind.startsWith ("chunk '")) // one the renderer does not know
        return bodiesOf (*chunks, kind.fromFirstOccurrenceOf ("'", false, false)
                                      .upToLastOccurrenceOf ("'", false, false)
                                      .paddedRight (' ', 4)
                                      .toRawUTF8());

    ADD_FAILURE() << "no reader here for '" << kind << "'";
    return {};
}

// Those of `in` that are not in `out`, each counted once.
std::vector<juce::String> itemsOnlyIn (const std::vector<juce::String>& in, std::vector<juce::String> out)
{
    std::vector<juce::String> missing;

    for (const auto& item : in)
        if (const auto at = std::find (out.begin(), out.end(), item); at != out.end())
            out.erase (at);
        else
            missing.push_back (item);

    return missing;
}

// What sndfile-info says of a file: its frames; from a WAV the count its cue
// chunk gives; from an AIFF its markers and the instrument's pitch in cents.
struct SndfileInfo
{
    int frames = -1, cueCount = -1, markers = -1;
    std::optional<int> pitch;
};

SndfileInfo sndfileInfoOf (const juce::File& file)
{
    SndfileInfo info;
    const auto lines = juce::StringArray::fromLines (outputOf ({ "sndfile-info", file.getFullPathName() }));
    const auto valueAt = [&lines] (int i) { return lines[i].fromFirstOccurrenceOf (":", false, false).getIntValue(); };

    for (int i = 0; i + 1 < lines.size(); ++i)
    {
        const auto next = lines[i + 1].trim();

        if (lines[i].startsWith ("Frames"))
            info.frames = valueAt (i);
        else if (lines[i].startsWith ("cue ") && next.startsWith ("Count"))
            info.cueCount = valueAt (i + 1);
        else if (lines[i].startsWith (" MARK") && next.startsWith ("Count"))
            info.markers = valueAt (i + 1);
        else if (lines[i].trim().startsWith ("Base Note") && next.startsWith ("Detune"))
            info.pitch = 100 * valueAt (i) + static_cast<signed char> (valueAt (i + 1)); // printed unsigned
    }

    return info;
}

struct Case
{
    const char* fixture;
    const char* output;        // the output file's extension says its format
    juce::StringArray summary; // the summary's metadata lines, in order
};

std::ostream& operator<< (std::ostream& os, const Case& c)
{
    return os << c.fixture << " -> " << c.output;
}

// What each render says of what came through (the readers then check it).
const Case cases[] = {
    { "field-recorder.wav",
      "wav",
      {
          "time reference and description: kept",
          "tags: 2 of 2 kept",
          "iXML: kept",
          "XMP: kept",
          "chunk 'rcdr': kept",
          "cue points: 1000 of 1000 kept",
          "cue names: 1000 of 1000 kept",
      } },
    { "field-recorder.wav",
      "aiff",
      {
          "time reference and description: not kept (AIFF output does not carry them)",
          "cue points: 1000 of 1000 kept",
          "cue names: 1000 of 1000 kept",
          "tags: 1 of 2 kept (1 changed by the writer, which adds its own name: ISFT)",
          "iXML: not kept (AIFF has no place for it)",
          "XMP: not kept (AIFF has no place for it)",
          "chunk 'rcdr': not kept (AIFF has no place for it)",
      } },
    { "field-recorder.wav",
      "flac",
      {
          "time reference and description: not kept (FLAC has no place for them)",
          "cue points: 0 of 1000 kept (FLAC has no place for them)",
          "cue names: 0 of 1000 kept (FLAC has no place for them)",
          "tags: 1 of 2 kept (1 changed by the writer, which adds its own name: ISFT)",
          "iXML: not kept (FLAC has no place for it)",
          "XMP: not kept (FLAC has no place for it)",
          "chunk 'rcdr': not kept (FLAC has no place for it)",
      } },
    { "field-recorder.wav",
      "w64",
      {
          "time reference and description: kept",
          "tags: 2 of 2 kept",
          "iXML: kept",
          "XMP: kept",
          "chunk 'rcdr': kept",
          "cue points: 1000 of 1000 kept",
          "cue names: 1000 of 1000 kept",
      } },
    { "field-recorder.wav",
      "rf64",
      {
          "time reference and description: kept",
          "tags: 2 of 2 kept",
          "iXML: kept",
          "XMP: kept",
          "chunk 'rcdr': kept",
          "cue points: 1000 of 1000 kept",
          "cue names: 1000 of 1000 kept",
      } },
    { "sampler-loops.wav",
      "wav",
      {
          "loop points and root note: 2 of 2 kept",
      } },
    { "sampler-loops.wav",
      "aiff",
      {
          "loop points and root note: 2 of 2 kept",
      } },
    { "sampler-loops.wav",
      "flac",
      {
          "loop points and root note: 0 of 2 kept (FLAC has no place for them)",
      } },
    { "sampler-loops.wav",
      "w64",
      {
          "loop points and root note: 2 of 2 kept",
      } },
    { "sampler-loops.wav",
      "rf64",
      {
          "loop points and root note: 2 of 2 kept",
      } },
    { "markers-detune.aiff",
      "wav",
      {
          "cue points: kept",
          "cue names: kept",
          "loop points and root note: kept",
          "comments: not kept (not mapped to WAV's comment tag, which has no place for their times and marker "
          "links)",
      } },
    { "markers-detune.aiff",
      "aiff",
      {
          "comments: kept",
          "markers: 3 of 3 kept",
          "loop points and root note: kept",
      } },
    { "markers-detune.aiff",
      "flac",
      {
          "cue points: not kept (FLAC has no place for them)",
          "cue names: not kept (FLAC has no place for them)",
          "loop points and root note: not kept (FLAC has no place for them)",
          "comments: not kept (not mapped to FLAC's comment tag, which has no place for their times and marker "
          "links)",
      } },
    { "markers-detune.aiff",
      "w64",
      {
          "cue points: kept",
          "cue names: kept",
          "loop points and root note: kept",
          "comments: not kept (not mapped to W64's comment tag, which has no place for their times and marker "
          "links)",
      } },
    { "markers-detune.aiff",
      "rf64",
      {
          "cue points: kept",
          "cue names: kept",
          "loop points and root note: kept",
          "comments: not kept (not mapped to RF64's comment tag, which has no place for their times and marker "
          "links)",
      } },
    { "tagged.flac",
      "wav",
      {
          "tags: 2 of 10 kept (8 without a counterpart in WAV: another TITLE, DESCRIPTION, LIBRARY_ID, "
          "REPLAYGAIN_REFERENCE_LOUDNESS and 4 more)",
          "pictures: not kept (WAV has no place for it)",
      } },
    { "tagged.flac",
      "aiff",
      {
          "tags: 2 of 10 kept (8 without a counterpart in AIFF: another TITLE, DESCRIPTION, LIBRARY_ID, "
          "REPLAYGAIN_REFERENCE_LOUDNESS and 4 more)",
          "pictures: not kept (AIFF has no place for it)",
      } },
    { "tagged.flac",
      "flac",
      {
          "tags: 10 of 10 kept",
          "pictures: kept",
      } },
    { "tagged.flac",
      "w64",
      {
          "tags: 2 of 10 kept (8 without a counterpart in W64: another TITLE, DESCRIPTION, LIBRARY_ID, "
          "REPLAYGAIN_REFERENCE_LOUDNESS and 4 more)",
          "pictures: not kept (W64 has no place for it)",
      } },
    { "tagged.flac",
      "rf64",
      {
          "tags: 2 of 10 kept (8 without a counterpart in RF64: another TITLE, DESCRIPTION, LIBRARY_ID, "
          "REPLAYGAIN_REFERENCE_LOUDNESS and 4 more)",
          "pictures: not kept (RF64 has no place for it)",
      } },
    { "ffmpeg-tags.wav",
      "wav",
      {
          "tags: 4 of 4 kept",
      } },
    { "ffmpeg-tags.wav",
      "aiff",
      {
          "tags: 2 of 4 kept (1 without a counterpart in AIFF: IGNR; 1 changed by the writer, which adds its own name: "
          "ISFT)",
      } },
    { "ffmpeg-tags.wav",
      "flac",
      {
          "tags: 3 of 4 kept (1 changed by the writer, which adds its own name: ISFT)",
      } },
    { "ffmpeg-tags.wav",
      "w64",
      {
          "tags: 4 of 4 kept",
      } },
    { "ffmpeg-tags.wav",
      "rf64",
      {
          "tags: 4 of 4 kept",
      } },
    { "ffmpeg-tags.aiff",
      "wav",
      {
          "tags: 4 of 4 kept",
      } },
    { "ffmpeg-tags.aiff",
      "aiff",
      {
          "tags: 4 of 4 kept",
      } },
    { "ffmpeg-tags.aiff",
      "flac",
      {
          "tags: 4 of 4 kept",
      } },
    { "ffmpeg-tags.aiff",
      "w64",
      {
          "tags: 4 of 4 kept",
      } },
    { "ffmpeg-tags.aiff",
      "rf64",
      {
          "tags: 4 of 4 kept",
      } },
    { "long-comment.wav",
      "wav",
      {
          "tags: 5 of 5 kept",
      } },
    { "long-comment.wav",
      "aiff",
      {
          "tags: 1 of 5 kept (1 of 8 KiB or more, too long for AIFF: ICMT; 2 without a counterpart in AIFF: IENG, "
          "IKEY; 1 changed by the writer, which adds its own name: ISFT)",
      } },
    { "long-comment.wav",
      "flac",
      {
          "tags: 2 of 5 kept (2 without a counterpart in FLAC: IENG, IKEY; 1 changed by the writer, which adds its own "
          "name: ISFT)",
      } },
    { "long-comment.wav",
      "w64",
      {
          "tags: 5 of 5 kept",
      } },
    { "long-comment.wav",
      "rf64",
      {
          "tags: 5 of 5 kept",
      } },
};

class OtherToolsFixtures : public RenderFolder, public ::testing::WithParamInterface<Case>
{
};

TEST_P (OtherToolsFixtures, TheSummarySaysWhatTheReadersFind)
{
    const auto& c = GetParam();
    const auto input = folder.getChildFile (c.fixture);
    ASSERT_TRUE (fixtures.getChildFile (c.fixture).copyFileTo (input));

    RenderJob job;
    job.input = input;
    job.output = folder.getChildFile (juce::String ("out.") + c.output);
    job.format.bits = WordLength::pcm24;
    RenderReport report;
    const auto result = renderFile (job, report);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    // The text summary, line for line.
    const auto lines = metadataLines (report.metadata);
    EXPECT_EQ (lines.joinIntoString ("\n"), c.summary.joinIntoString ("\n"));

    for (const auto& line : lines)
        EXPECT_TRUE (summaryText (report).contains ("\n  " + line + "\n")) << line;

    // The JSON says the same: what was kept, and what was not with its count and reason.
    const auto json = juce::JSON::parse (juce::JSON::toString (summaryJson (report)))["metadata"];
    std::map<juce::String, std::pair<int, int>> keptAndDropped;
    std::map<juce::String, std::vector<juce::String>> droppedFields; // by kind, as the readers name them

    for (const auto& entry : *json["kept"].getArray())
        keptAndDropped[entry["kind"].toString()].first += static_cast<int> (entry["count"]);

    for (const auto& entry : *json["dropped"].getArray())
    {
        keptAndDropped[entry["kind"].toString()].second += static_cast<int> (entry["count"]);
        EXPECT_TRUE (entry["reason"].toString().isNotEmpty()) << entry["kind"].toString();

        // Lost tags are named by their fields, each once.
        const auto* fields = entry["fields"].getArray();
        EXPECT_TRUE (fields != nullptr || entry["kind"].toString() != "tags");

        if (fields != nullptr)
        {
            EXPECT_EQ (fields->size(), static_cast<int> (entry["count"])) << entry["kind"].toString();

            for (const auto& field : *fields)
            {
                const auto name = field.toString();
                droppedFields[entry["kind"].toString()].push_back (commonTagName (
                    name.startsWith ("another ") ? name.fromFirstOccurrenceOf (" ", false, false) : name));
            }
        }
    }

    EXPECT_EQ (keptAndDropped.size(), report.metadata.fates.size());

    // Each kind against the readers: the input holds as many as the summary
    // counts, and exactly as many read back equal as it says were kept.
    const auto scratch = folder.getChildFile ("picture");

    for (const auto& fate : report.metadata.fates)
    {
        SCOPED_TRACE (fate.name.toStdString());
        EXPECT_EQ (keptAndDropped[fate.key], std::pair (fate.kept, fate.count - fate.kept));
        const auto in = itemsOf (fate.name, input, scratch);
        const auto out = itemsOf (fate.name, job.output, scratch);
        const auto lost = itemsOnlyIn (in, out);
        EXPECT_EQ (static_cast<int> (in.size()), fate.count);
        EXPECT_EQ (static_cast<int> (in.size() - lost.size()), fate.kept);

        // The tags the summary names as lost are those the readers miss.
        if (droppedFields.count (fate.key) > 0)
        {
            std::vector<juce::String> lostNames;

            for (const auto& item : lost)
                lostNames.push_back (item.upToFirstOccurrenceOf ("=", false, false));

            auto named = droppedFields[fate.key];
            std::sort (lostNames.begin(), lostNames.end());
            std::sort (named.begin(), named.end());
            EXPECT_EQ (named, lostNames);
        }
    }

    // sndfile-info reads the whole audio, a WAV's cues as many, and an
    // AIFF's markers and pitch as decoded above.
    const auto was = sndfileInfoOf (input);
    const auto is = sndfileInfoOf (job.output);
    EXPECT_EQ (is.frames, was.frames);

    if (job.output.hasFileExtension ("wav") && was.cueCount >= 0)
    {
        EXPECT_EQ (is.cueCount, report.metadata.find ("cuePoints")->kept);
    }

    for (const auto& [file, info] : { std::pair (input, was), std::pair (job.output, is) })
    {
        if (! file.hasFileExtension ("aiff"))
            continue;

        juce::FileInputStream stream (file);
        const auto chunks = readChunkMetadata (stream);
        ASSERT_TRUE (chunks.has_value());
        EXPECT_EQ (info.markers, markersOf (*chunks).empty() ? -1 : static_cast<int> (markersOf (*chunks).size()));

        if (const auto loops = loopsOf (*chunks); ! loops.empty())
        {
            EXPECT_TRUE (loops[0].startsWith ("pitch " + juce::String (info.pitch.value_or (-1)))) << loops[0];
        }
    }

    // The command line prints the same facts with --json.
    const auto run = runRenderer ({ "--bits", "24", "--json", input.getFullPathName(),
                                    folder.getChildFile (juce::String ("again.") + c.output).getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (juce::JSON::toString (juce::JSON::parse (run.output)["metadata"]), juce::JSON::toString (json));

    // Within the WAV family a broadcast chunk's coding history gains one
    // line for this render, and keeps every line it had (read by ffprobe; in
    // a W64, which it reads no metadata from, after the chunk's fixed fields).
    if (isRiff (input) && isRiff (job.output))
    {
        const auto historyOf = [] (const juce::File& file)
        {
            if (! file.hasFileExtension ("w64"))
                return ffprobeTags (file)["coding_history"].toString();

            juce::FileInputStream stream (file);
            const auto chunks = readChunkMetadata (stream);
            const auto bext = chunks.has_value() ? chunksNamed (*chunks, "bext") : std::vector<const CarriedChunk*> {};
            return bext.empty() || bext[0]->body.getSize() < 602
                       ? juce::String()
                       : textOf (juce::MemoryBlock (static_cast<const char*> (bext[0]->body.getData()) + 602,
                                                    bext[0]->body.getSize() - 602));
        };

        if (const auto history = historyOf (input); history.isNotEmpty())
        {
            EXPECT_EQ (historyOf (job.output), history + "A=PCM,F=48000,W=24,M=stereo,T=Quillfern render\r\n");
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EveryFormat, OtherToolsFixtures, ::testing::ValuesIn (cases),
                          [] (const ::testing::TestParamInfo<Case>& param)
                          {
                              return juce::String (param.param.fixture).replaceCharacters ("-.", "__").toStdString()
                                     + "_to_" + param.param.output;
                          });

} // namespace
