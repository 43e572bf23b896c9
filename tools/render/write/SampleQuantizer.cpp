/*
 * Scales each float sample to whole-number steps, dithers it where needed, rounds and clips it,
 * then stores it both in the block and in an interleaved int buffer. Every channel draws from its
 * own generator state, which carries on from block to block, so blocks must be processed in order
 * for a seed to give the same output.
 */
#include "render/write/SampleQuantizer.h"

#include <cmath>

namespace quillfern::render
{

// The scale is the size of the negative range in steps: 32768 at 16 bits.
SampleQuantizer::SampleQuantizer (int bitsPerSample, int numChannels, juce::uint64 seed)
    : bits (bitsPerSample), scale (std::ldexp (1.0, bitsPerSample - 1)), dithered (bitsPerSample < 32),
      states (static_cast<size_t> (std::max (numChannels, 1)))
{
    // Each channel its own stream, so that the channels' noise is unrelated.
    for (size_t channel = 0; channel < states.size(); ++channel)
    {
        auto mixed = seed + 0x9e3779b97f4a7c15ull * (channel + 1);
        mixed = (mixed ^ (mixed >> 30)) * 0xbf58476d1ce4e5b9ull;
        mixed = (mixed ^ (mixed >> 27)) * 0x94d049bb133111ebull;
        states[channel] = (mixed ^ (mixed >> 31)) | 1u; // never the all-zero state
    }
}

juce::uint64 SampleQuantizer::seedFor (const juce::String& outputName, const juce::String& inputName)
{
    // FNV-1a over both names' bytes, a zero between them.
    auto hash = 0xcbf29ce484222325ull;
    const auto add = [&hash] (const juce::String& text)
    {
        for (auto* byte = text.toRawUTF8(); *byte != 0; ++byte)
            hash = (hash ^ static_cast<unsigned char> (*byte)) * 0x100000001b3ull;
        // Stands for the zero byte, so that "ab" with "c" and "a" with "bc" hash differently.
        hash = hash * 0x100000001b3ull;
    };
    add (outputName);
    add (inputName);
    return defaultSeed ^ hash;
}

double SampleQuantizer::nextUniform (size_t channel) noexcept
{
    // xorshift64*: fast, and plenty for noise.
    auto& x = states[channel];
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    // The top 53 bits, as many as a double holds exactly, give a value from 0 up to but not
    // including 1.
    return static_cast<double> ((x * 0x2545f4914f6cdd1dull) >> 11) * 0x1.0p-53;
}

void SampleQuantizer::process (juce::AudioBuffer<float>& block, int numFrames, int* interleaved) noexcept
{
    // The block may have no more channels than the constructor was given, since each one indexes
    // its own state.
    const auto numChannels = block.getNumChannels();
    const auto largest = scale - 1.0, smallest = -scale;
    const auto shift = 32 - bits;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = block.getWritePointer (channel);
        const auto stream = static_cast<size_t> (channel);

        for (int i = 0; i < numFrames; ++i)
        {
            const auto sample = static_cast<double> (samples[i]);
            auto value = std::isnan (sample) ? 0.0 : sample * scale;

            // The difference of two draws is triangular around zero and stays within one step.
            // Silence and NaN are 0 here, so they take no draws.
            if (dithered && value != std::floor (value))
                value += nextUniform (stream) - nextUniform (stream);

            value = std::floor (value + 0.5);

            // At 16 bits, 1.0 scales to 32768, is clipped to 32767 and counted; -1.0 gives -32768
            // and fits.
            if (value > largest || value < smallest)
            {
                value = value > largest ? largest : smallest;
                ++clipped;
            }

            const auto whole = static_cast<juce::int64> (value);
            samples[i] = static_cast<float> (value / scale);
            // Shifted as unsigned because the value may be negative: -1 at 16 bits becomes -65536.
            interleaved[i * numChannels + channel] = static_cast<int> (static_cast<juce::uint64> (whole) << shift);
        }
    }
}

} // namespace quillfern::render
