#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace quillfern::render
{

// Turns float samples into whole numbers of 16, 24 or 32 bits. At 16 and 24
// bits it adds TPDF dither (the sum of two uniform values, ±1 step at most)
// before rounding a sample that lies between two steps, so that the error is
// noise at a steady level rather than distortion that follows the signal. A
// sample already on a step is written as it is: a file that passes unchanged
// comes out bit for bit, and digital silence stays silent, as a mastering
// dither mutes itself in silence. Inside processed audio a sample lands on a
// step only by chance (a float's bits below the step all zero), so the noise
// floor does not move with the music. Each file's dither comes from a seed of
// its own (seedFor), the same on every run, so the same render writes the same
// bytes while two stems summed do not add their dither coherently. 32 bits
// holds every float sample's precision and is rounded without dither. Samples
// beyond full scale are clipped there, never wrapped, and counted; NaN is
// written as silence.
class SampleQuantizer
{
public:
    static constexpr juce::uint64 defaultSeed = 0x51f1d7e2a4c3b965ull;

    SampleQuantizer (int bitsPerSample, int numChannels, juce::uint64 seed = defaultSeed);

    // The seed for one output: from what names it and its input, so that every
    // file of a run differs and every run of the same command is the same.
    static juce::uint64 seedFor (const juce::String& outputName, const juce::String& inputName);

    // Rounds the first numFrames of `block` in place, so that it then holds
    // exactly what is written, and stores them interleaved in `interleaved`,
    // each in the top bits of an int as libsndfile takes them.
    void process (juce::AudioBuffer<float>& block, int numFrames, int* interleaved) noexcept;

    // Samples clipped at full scale so far.
    juce::int64 getClippedSamples() const noexcept { return clipped; }

private:
    double nextUniform (size_t channel) noexcept;

    int bits;
    double scale;
    bool dithered;
    std::vector<juce::uint64> states; // one random stream per channel
    juce::int64 clipped = 0;
};

} // namespace quillfern::render
