#pragma once

#include "StagedFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace quillfern::render
{

// A 32-bit float WAV written to a staged file and put into place by commit(),
// so no reader ever sees a partial file and a failed, interrupted or killed
// run leaves the target as it was. Whether the target may be written at all
// is for the run's plan to say; without replaceExisting an existing file is
// still never replaced, even one that appeared since.
class FloatWavFile
{
public:
    FloatWavFile (const juce::File& target, bool replaceExisting);

    juce::Result open (double sampleRate, int numChannels);
    bool write (const juce::AudioBuffer<float>& block);
    juce::Result commit();

    // Why writing failed, naming the file, with the system's reason.
    juce::Result writingFailed() const;

private:
    juce::File target;
    bool replaceExisting;
    StagedFile staged;
    // Owned by the writer; kept to flush it.
    juce::OutputStream* stream = nullptr;
    // Declared after the staged file, so it closes its stream first.
    std::unique_ptr<juce::AudioFormatWriter> writer;

    JUCE_DECLARE_NON_COPYABLE (FloatWavFile)
};

// Writes `bytes` to `target` in the same way: complete or not at all.
juce::Result writeFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes, bool replaceExisting);

} // namespace quillfern::render
