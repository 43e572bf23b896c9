#pragma once

#include "render/read/ChunkLayout.h"
#include "render/write/OutputFormat.h"
#include "render/write/SampleQuantizer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>
#include <vector>

struct sf_private_tag;

namespace quillfern::render
{

// libsndfile writing one audio file into any output stream: the samples as
// the encoding has them, and the chunks libsndfile does not write placed
// where each container keeps them. A WAV is written as RF64 that falls back
// to a plain WAV when it ends under 4 GiB, so that a long render is never
// cut to what 32-bit sizes hold; an AIFF, which has only 32-bit sizes, is
// refused past that.
class SoundFileSink
{
public:
    explicit SoundFileSink (std::unique_ptr<juce::OutputStream> stream);
    ~SoundFileSink();

    // Empty when libsndfile takes the encoding, else why not.
    // `ditherSeed` gives a whole-number output its own dither (SampleQuantizer::seedFor).
    juce::String open (double sampleRate, int numChannels, const OutputEncoding& encoding,
                       juce::uint64 ditherSeed = SampleQuantizer::defaultSeed);

    // libsndfile's handle once open, for what is written beside the audio
    // (before the first block).
    sf_private_tag* getHandle() const noexcept;

    // Writes the block as the encoding has it. Whole-number samples are
    // rounded (and dithered) in the block itself, so that afterwards it holds
    // exactly what was written. False when the stream failed or the block
    // would take an AIFF past what it holds (getOverLimit() then says so).
    bool write (juce::AudioBuffer<float>& block);

    // Chunks libsndfile does not write, framed as the container frames them
    // (see ChunkWriter.h): those to go before the audio chunk, in room left
    // where libsndfile's header ends, and those to go after it, appended to
    // the finished file (a W64's go before its audio too). Before the first block.
    void setMetadataChunks (juce::MemoryBlock beforeAudio, juce::MemoryBlock afterAudio);
    void setMetadataChunks (juce::MemoryBlock afterAudio);

    // Finishes the headers and the chunks; false if that could not be written.
    bool close();

    juce::OutputStream& getStream() const noexcept { return *stream; }
    juce::int64 getFramesWritten() const noexcept { return framesWritten; }
    juce::int64 getClippedSamples() const noexcept { return quantizer ? quantizer->getClippedSamples() : 0; }

    // Whether a WAV grew past 4 GiB and so was finished as RF64 (after close()).
    bool grewToRf64() const noexcept;

    // Why the last write was refused for the container's size limit, or empty.
    juce::String getOverLimit() const { return overLimit; }

private:
    struct Io;

    // How the finished file frames its chunks: a WAV's as RIFF or RF64.
    ChunkFamily familyWritten() const;

    // Zeros the time of writing in a peak chunk; false if that could not be written.
    bool clearPeakTime();

    // Where libsndfile's header puts the audio chunk, if it can be told.
    std::optional<juce::int64> audioChunkAt() const;

    std::unique_ptr<juce::OutputStream> stream;
    std::unique_ptr<Io> io; // closed before the stream goes
    std::optional<SampleQuantizer> quantizer;
    std::vector<float> floats;
    std::vector<int> integers;
    OutputEncoding encoding;
    int numChannels = 0;
    juce::int64 framesWritten = 0;
    juce::MemoryBlock roomChunks, appendedChunks;
    juce::String overLimit;

    JUCE_DECLARE_NON_COPYABLE (SoundFileSink)
};

} // namespace quillfern::render
