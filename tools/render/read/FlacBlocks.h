#pragma once

#include "render/write/MetadataOutcome.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <vector>

struct FLAC__StreamMetadata;

namespace quillfern::render
{

// What a FLAC file carries beside its stream, whole: every metadata block
// but those that describe the stream (STREAMINFO, SEEKTABLE) and PADDING,
// pictures and application blocks included, read and written through
// libFLAC's metadata interface.
class FlacBlocks
{
public:
    ~FlacBlocks();
    FlacBlocks (FlacBlocks&&) noexcept;
    FlacBlocks& operator= (FlacBlocks&&) noexcept;

    // Nothing when the file is not a FLAC stream libFLAC can read.
    static std::optional<FlacBlocks> read (const juce::File& file);

    // Puts these blocks in place of every block of the finished FLAC file
    // `written` but its STREAMINFO, in order; fails with one line.
    juce::Result writeInto (const juce::File& written) const;

    bool isEmpty() const noexcept { return blocks.empty(); }

private:
    struct Free
    {
        void operator() (FLAC__StreamMetadata* block) const;
    };

    FlacBlocks() = default;
    std::vector<std::unique_ptr<FLAC__StreamMetadata, Free>> blocks;
};

// One metadata block as it lies in a FLAC file: its type and its bytes.
struct RawFlacBlock
{
    int type = 0;
    juce::MemoryBlock body;
};

// The blocks FlacBlocks carries, read from the bytes themselves, for checking
// what a written file holds apart from libFLAC; nothing when it is not FLAC.
std::optional<std::vector<RawFlacBlock>> rawFlacBlocks (juce::InputStream& stream);

// Whether each block of `carried` is in `written`, byte for byte and in the
// same order among blocks of its type, counted by kind: tags (Vorbis
// comments), pictures, application data, cue sheets.
MetadataOutcome compareFlacBlocks (const std::vector<RawFlacBlock>& carried,
                                   const std::optional<std::vector<RawFlacBlock>>& written);

} // namespace quillfern::render
