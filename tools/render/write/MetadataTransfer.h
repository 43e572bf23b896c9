#pragma once

#include "render/read/ChunkMetadata.h"
#include "render/read/FileMetadata.h"
#include "render/read/FlacBlocks.h"
#include "render/write/OutputFile.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace quillfern::render
{

class AudioInput;

// How what an input carries beside its audio goes into its output, and what
// of it came through. Within a family of containers (WAV, RF64 and W64; AIFF
// and AIFF) every chunk goes across whole, in order, but for those that
// describe the audio, and from FLAC to FLAC every block but those that
// describe the stream; across families what libsndfile reads goes across
// where the output has a place for it.
class MetadataTransfer
{
public:
    // Reads what `input`, opened as `reader`, carries.
    MetadataTransfer (const AudioInput& reader, const juce::File& input);

    // Hands the output what it takes, before the first block is written.
    void offer (AudioOutputFile& file, const OutputEncoding& encoding, double sampleRate, int numChannels);

    // Adds to the finished file, before it is read back, what goes in only
    // once the audio is written (a FLAC's blocks); fails with one line.
    juce::Result complete (const juce::File& written) const;

    // What of it reads back from the written file.
    MetadataOutcome verify (const juce::File& written) const;

    // Everything, dropped because the user asked for the audio alone.
    MetadataOutcome droppedOnRequest() const;

private:
    // Across formats: names what the output has no place for, and counts
    // cues and tags as the input holds them.
    void nameWhatHasNoPlace (MetadataOutcome& outcome) const;

    juce::File input;
    FileMetadata fields;                  // as libsndfile reads them
    std::optional<ChunkMetadata> chunks;  // of a RIFF-family or AIFF input
    std::optional<ChunkMetadata> carried; // what went across whole, when it did
    std::optional<FlacBlocks> flacBlocks; // of a FLAC input
    bool flacCarried = false;             // into a FLAC output
    Container container = Container::wav;
};

} // namespace quillfern::render
