#pragma once

#include "render/write/OutputFormat.h"
#include "render/write/SoundFileSink.h"
#include "render/write/StagedFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

struct sf_private_tag;

namespace quillfern::render
{

// An audio file written through libsndfile to a staged file and put into
// place by commit(), so no reader ever sees a partial file and a failed,
// interrupted or killed run leaves the target as it was. Whether the target
// may be written at all is for the run's plan to say; without replaceExisting
// an existing file is still never replaced, even one that appeared since.
class AudioOutputFile
{
public:
    AudioOutputFile (const juce::File& target, bool replaceExisting);
    ~AudioOutputFile();

    // `ditherSeed` gives a whole-number output its own dither (SampleQuantizer::seedFor).
    juce::Result open (double sampleRate, int numChannels, const OutputEncoding& encoding,
                       juce::uint64 ditherSeed = SampleQuantizer::defaultSeed);

    // Writes the block as the encoding has it. Whole-number samples are
    // rounded (and dithered) in the block itself, so that afterwards it holds
    // exactly what was written.
    bool write (juce::AudioBuffer<float>& block);

    // Chunks libsndfile does not write (see SoundFileSink.h). Before the first block.
    void setMetadataChunks (juce::MemoryBlock beforeAudio, juce::MemoryBlock afterAudio);

    // Finishes the file (its headers written) without putting it in place,
    // so that it can be read back through getWrittenFile() first.
    juce::Result close();
    juce::File getWrittenFile() const { return staged.getReadableFile(); }

    // Closes the file if need be and puts it in place.
    juce::Result commit();

    // Why writing failed, naming the file, with the system's reason.
    juce::Result writingFailed() const;

    // Samples clipped at full scale in rounding to whole numbers.
    juce::int64 getClippedSamples() const noexcept { return clippedSamples; }

    // Whether a WAV grew past 4 GiB and was finished as RF64 (after close()).
    bool grewToRf64() const noexcept { return grownToRf64; }

    // libsndfile's handle once open, for what is written beside the audio
    // (before the first block).
    sf_private_tag* getHandle() const noexcept;

private:
    juce::File target;
    bool replaceExisting;
    StagedFile staged;
    std::unique_ptr<SoundFileSink> sink; // closed before the staged file goes
    juce::int64 clippedSamples = 0;
    bool grownToRf64 = false;

    JUCE_DECLARE_NON_COPYABLE (AudioOutputFile)
};

// Writes `bytes` to `target` in the same way: complete or not at all.
juce::Result writeFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes, bool replaceExisting);

} // namespace quillfern::render
