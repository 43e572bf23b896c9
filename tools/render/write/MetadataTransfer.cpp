#include "render/write/MetadataTransfer.h"

#include "render/write/AiffInstrumentChunks.h"
#include "render/read/AudioInput.h"
#include "render/write/CodingHistory.h"
#include "render/read/CueList.h"
#include "render/read/InputFile.h"
#include "render/write/LargeWaveChunks.h"
#include "render/write/ChunkWriter.h"
#include "render/read/TagChunks.h"

#include <FLAC/format.h>
#include <sndfile.h>

#include <cstring>

namespace quillfern::render
{

namespace
{
    // The RF64 or W64 container a libsndfile format code names, if it is one.
    std::optional<Container> largeWaveContainerOf (int format)
    {
        const auto type = format & SF_FORMAT_TYPEMASK;
        return type == SF_FORMAT_RF64  ? std::optional (Container::rf64)
               : type == SF_FORMAT_W64 ? std::optional (Container::w64)
                                       : std::nullopt;
    }

    // What a file carries as libsndfile reads it, and from an RF64 or W64
    // the chunks it leaves unread.
    FileMetadata fieldsOf (const AudioInput& reader, const juce::File& file)
    {
        auto metadata = readMetadata (reader.getHandle());
        juce::String ignored;

        if (const auto container = largeWaveContainerOf (reader.getFormat()); container.has_value())
            if (auto stream = openInputFile (file, ignored); stream != nullptr)
                readLargeWaveChunks (*container, *stream, metadata);

        // Every cue with its name and every tag, where the file's chunks hold them.
        if (auto stream = openInputFile (file, ignored); stream != nullptr)
            if (const auto chunks = readChunkMetadata (*stream))
            {
                if (auto cues = cuesFromChunks (*chunks))
                    metadata.cues = std::move (*cues);

                if (auto tags = tagsFromChunks (*chunks))
                {
                    for (const auto& [field, text] : metadata.tags)
                        if (! inTextChunks (chunks->family, field))
                            tags->push_back ({ fieldName (field), field, text });

                    metadata.namedTags = std::move (*tags);
                    metadata.tags.clear();

                    for (const auto& tag : metadata.namedTags)
                        if (tag.field != 0 && ! tag.text.empty())
                            metadata.tags.emplace_back (tag.field, tag.text);
                }
            }

        // A FLAC's every comment, those libsndfile reads no field from among them.
        if ((reader.getFormat() & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC)
            if (auto stream = openInputFile (file, ignored); stream != nullptr)
                if (const auto blocks = rawFlacBlocks (*stream))
                    for (const auto& block : *blocks)
                        if (block.type == FLAC__METADATA_TYPE_VORBIS_COMMENT)
                            for (auto& tag : tagsFromVorbisComment (block.body))
                                metadata.namedTags.push_back (std::move (tag));

        return metadata;
    }

    std::optional<ChunkMetadata> chunksOf (const juce::File& file)
    {
        juce::String ignored;
        auto stream = openInputFile (file, ignored);
        return stream != nullptr ? readChunkMetadata (*stream) : std::nullopt;
    }

    // How an output of this container frames its chunks; nothing for FLAC.
    std::optional<ChunkFamily> familyOf (Container container)
    {
        switch (container)
        {
        case Container::wav:
            return ChunkFamily::riff;
        case Container::rf64:
            return ChunkFamily::rf64;
        case Container::w64:
            return ChunkFamily::w64;
        case Container::aiff:
            return ChunkFamily::aiff;
        case Container::flac:
            break;
        }

        return std::nullopt;
    }
} // namespace

MetadataTransfer::MetadataTransfer (const AudioInput& reader, const juce::File& inputFile)
    : input (inputFile), fields (fieldsOf (reader, inputFile)), chunks (chunksOf (inputFile))
{
    if ((reader.getFormat() & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC)
        flacBlocks = FlacBlocks::read (inputFile);
}

void MetadataTransfer::offer (AudioOutputFile& file, const OutputEncoding& encoding, double sampleRate, int numChannels)
{
    container = encoding.container;
    const auto family = familyOf (encoding.container);

    if (chunks.has_value() && family.has_value() && sameChunkFamily (chunks->family, *family))
    {
        carried = chunks;
        const auto line = codingHistoryLine (encoding, sampleRate, numChannels);

        for (auto& chunk : carried->chunks)
            if (std::memcmp (chunk.id, "bext", 4) == 0)
                chunk.body = withCodingHistoryLine (chunk.body, line);

        file.setMetadataChunks (frameChunks (carried->chunks, *family, true),
                                frameChunks (carried->chunks, *family, false));
        return;
    }

    if (flacBlocks.has_value() && encoding.container == Container::flac)
    {
        flacCarried = true;
        return;
    }

    offerMetadata (file.getHandle(), encoding.container, fields);

    if (encoding.container == Container::aiff)
        file.setMetadataChunks ({}, aiffInstrumentChunks (fields));
    else if (takesLargeWaveChunks (encoding.container))
    {
        juce::MemoryOutputStream after;
        after << largeWaveChunks (encoding.container, fields, sampleRate);

        // libsndfile writes no tags into a W64.
        if (const auto info = infoListBody (fields.tags); encoding.container == Container::w64 && ! info.isEmpty())
            writeChunk (after, ChunkFamily::w64, "LIST", info);

        file.setMetadataChunks ({}, after.getMemoryBlock());
    }
}

juce::Result MetadataTransfer::complete (const juce::File& written) const
{
    return flacCarried ? flacBlocks->writeInto (written) : juce::Result::ok();
}

MetadataOutcome MetadataTransfer::verify (const juce::File& written) const
{
    if (carried.has_value())
        return compareChunks (*carried, chunksOf (written));

    if (flacCarried)
    {
        juce::String ignored;
        const auto in = openInputFile (input, ignored);
        const auto out = openInputFile (written, ignored);
        const auto carriedBlocks = in != nullptr ? rawFlacBlocks (*in) : std::nullopt;
        return compareFlacBlocks (carriedBlocks.value_or (std::vector<RawFlacBlock> {}),
                                  out != nullptr ? rawFlacBlocks (*out) : std::nullopt);
    }

    juce::String ignored;
    const auto reader = AudioInput::open (std::make_unique<juce::FileInputStream> (written), ignored);
    auto outcome =
        compareMetadata (fields, reader != nullptr ? fieldsOf (*reader, written) : FileMetadata {}, container);
    nameWhatHasNoPlace (outcome);
    return outcome;
}

void MetadataTransfer::nameWhatHasNoPlace (MetadataOutcome& outcome) const
{
    // Counted as the input holds them, where libsndfile reads fewer.
    const auto countWhole = [&outcome, this] (const MetadataFate& whole)
    {
        const auto reason = "not carried across to " + containerName (container);

        for (auto& fate : outcome.fates)
        {
            if (fate.key == whole.key && whole.count > fate.count)
            {
                // Where the rest is named by why, these are named too.
                if (! fate.losses.empty())
                {
                    fate.losses.push_back ({ whole.count - fate.count, reason, {} });
                    fate.reason << "; " << lossText (fate.losses.back());
                }

                fate.count = whole.count;

                if (fate.reason.isEmpty())
                    fate.reason = reason;
            }
        }

        // None of them went across, not even as libsndfile reads them.
        if (whole.count > 0 && outcome.find (whole.key) == nullptr)
            outcome.add ({ whole.name, whole.key, whole.count, 0, reason });
    };

    const auto noPlace = [&outcome, this] (MetadataFate fate)
    {
        fate.kept = 0;

        // An AIFF's comments hold times and marker links beside their text.
        if (fate.key == "comments")
            fate.reason = "not mapped to " + containerName (container)
                          + "'s comment tag, which has no place for their times and marker links";
        else
            fate.reason = containerName (container) + " has no place for " + (fate.count > 1 ? "them" : "it");
        outcome.add (fate);
    };

    // What goes across formats: the time reference, cues, loops and tags.
    const auto isMapped = [] (const juce::String& key)
    { return key == "timeReference" || key == "cuePoints" || key == "cueNames" || key == "loops" || key == "tags"; };

    if (chunks.has_value())
    {
        for (const auto& chunk : chunks->chunks)
        {
            const auto kind = kindOf (chunks->family, chunk.id, chunk.body);
            const MetadataFate fate { kind.name, kind.key, kind.count, 0, {} };
            // An AIFF's markers serve its loops as well as its cues: they are
            // counted as libsndfile sorts them.
            if (! isMapped (kind.key))
                noPlace (fate);
            else if (chunks->family != ChunkFamily::aiff)
                countWhole (fate);
        }

        for (const auto& fate : chunks->dropped)
            outcome.add (fate);
    }

    juce::String ignored;

    if (flacBlocks.has_value())
        if (const auto in = openInputFile (input, ignored))
            if (const auto blocks = rawFlacBlocks (*in))
                for (const auto& fate : compareFlacBlocks (*blocks, std::nullopt).fates)
                    isMapped (fate.key) ? countWhole (fate) : noPlace (fate);
}

MetadataOutcome MetadataTransfer::droppedOnRequest() const
{
    return metadataDroppedOnRequest (fields);
}

} // namespace quillfern::render
