/*
 * Copies test channels into JUCE buffers and runs them through a processor block by block, as a
 * host would.
 */
#pragma once

#include "engine/QuillfernAudioProcessor.h"
#include "support/TestSignal.h"

#include <memory>
#include <vector>

namespace quillfern::test
{

// A processor set up the way a host does it: layout, then prepareToPlay.
std::unique_ptr<QuillfernAudioProcessor> makeProcessor (int numChannels, double sampleRate = 48000.0,
                                                        int blockSize = 512);

template <typename Sample>
juce::AudioBuffer<Sample> toBuffer (const std::vector<std::vector<float>>& channels, int start = 0, int length = -1)
{
    // A negative length takes the rest of channel 0: 1000 samples from start 200 give 800. There
    // must then be at least one channel, and the others must be as long.
    const auto n = length < 0 ? static_cast<int> (channels[0].size()) - start : length;
    juce::AudioBuffer<Sample> buffer (static_cast<int> (channels.size()), n);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < n; ++i)
            buffer.setSample (c, i, static_cast<Sample> (channels[(size_t) c][(size_t) (start + i)]));
    return buffer;
}

// Processes `channels` in blocks of `blockSize` and returns the result.
template <typename Sample>
juce::AudioBuffer<Sample> processInBlocks (juce::AudioProcessor& processor,
                                           const std::vector<std::vector<float>>& channels, int blockSize)
{
    auto all = toBuffer<Sample> (channels);
    juce::MidiBuffer midi;
    for (int start = 0; start < all.getNumSamples(); start += blockSize)
    {
        // The last block may be short: 1000 samples in blocks of 512 run as 512 and 488.
        const auto n = std::min (blockSize, all.getNumSamples() - start);
        // This buffer refers to the samples in `all` without copying them, so what processBlock
        // writes ends up in the returned result.
        juce::AudioBuffer<Sample> block (all.getArrayOfWritePointers(), all.getNumChannels(), start, n);
        processor.processBlock (block, midi);
    }
    return all;
}

} // namespace quillfern::test
