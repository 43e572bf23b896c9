// Hosts that do what they should not: each case gets a defined result, with
// finite output and no crash.
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using namespace quillfern::test;

// Full-scale material: what a misbehaving host might send at the worst time.
std::vector<std::vector<float>> loud (int numChannels, int numSamples)
{
    auto signal = testSignal (numChannels, numSamples, 5);
    for (auto& channel : signal)
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = (i / 40) % 2 ? 1.0f : -1.0f;
    return signal;
}

float largestMagnitude (const juce::AudioBuffer<float>& buffer)
{
    float largest = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto x = buffer.getSample (c, i);
            if (! std::isfinite (x))
                return std::numeric_limits<float>::infinity();
            largest = std::max (largest, std::abs (x));
        }
    return largest;
}

struct HostCase
{
    const char* what;
    std::function<juce::AudioBuffer<float>()> run;
};

juce::AudioBuffer<float> processAt (double sampleRate, int numChannels = 2, int blockSize = 512)
{
    auto processor = makeProcessor (numChannels, sampleRate, blockSize);
    return processInBlocks<float> (*processor, loud (numChannels, 20000), blockSize);
}

TEST (MisbehavingHost, EveryCaseGivesFiniteBoundedOutput)
{
    // The limiter keeps full-scale material within a few thousandths of a
    // decibel of full scale, at every rate (0.03 dB at 384 kHz, where its
    // 0.01 ms attack spans four samples).
    const HostCase cases[] = {
        { "processing before prepareToPlay",
          []
          {
              QuillfernAudioProcessor processor;
              return processInBlocks<float> (processor, loud (2, 5000), 512);
          } },
        { "sample rate 0", [] { return processAt (0.0); } },
        { "sample rate 8 kHz", [] { return processAt (8000.0); } },
        { "sample rate 384 kHz", [] { return processAt (384000.0); } },
        { "blocks of one sample", [] { return processAt (48000.0, 2, 1); } },
        { "mono", [] { return processAt (48000.0, 1); } },
        { "a block larger than announced",
          []
          {
              auto processor = makeProcessor (2, 48000.0, 16);
              return processInBlocks<float> (*processor, loud (2, 20000), 20000);
          } },
        { "mono layout switched to stereo without prepareToPlay",
          []
          {
              auto processor = makeProcessor (1, 48000.0, 256);
              processInBlocks<float> (*processor, loud (1, 2000), 256);
              juce::AudioProcessor::BusesLayout stereo;
              stereo.inputBuses.add (juce::AudioChannelSet::stereo());
              stereo.outputBuses.add (juce::AudioChannelSet::stereo());
              processor->setBusesLayout (stereo);
              return processInBlocks<float> (*processor, loud (2, 5000), 256);
          } },
        { "a mono buffer for a stereo layout",
          []
          {
              auto processor = makeProcessor (2, 48000.0, 256);
              return processInBlocks<float> (*processor, loud (1, 5000), 256);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto out = c.run();
        EXPECT_LE (largestMagnitude (out), 1.01f);
        EXPECT_GT (largestMagnitude (out), 0.5f); // it still sounds
    }
}

TEST (MisbehavingHost, TooManyChannelsPassUnchanged)
{
    // Only a host that ignores the layout check can send these; rather than
    // allocate on the audio thread, the processor leaves them untouched.
    auto processor = makeProcessor (2, 48000.0, 256);
    const auto in = loud (4, 1000);
    const auto out = processInBlocks<float> (*processor, in, 256);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (out.getSample (c, i), in[(size_t) c][(size_t) i]);
}

TEST (MisbehavingHost, ZeroLengthAndEmptyBlocksChangeNothing)
{
    auto processor = makeProcessor (2);
    juce::MidiBuffer midi;
    for (const auto channels : { 0, 1, 2 })
    {
        juce::AudioBuffer<float> f (channels, 0);
        juce::AudioBuffer<double> d (channels, 0);
        processor->processBlock (f, midi);
        processor->processBlock (d, midi);
    }
    juce::AudioBuffer<float> noChannels (0, 64);
    processor->processBlock (noChannels, midi);

    // The envelopes are untouched: the next block sounds like a fresh start.
    auto fresh = makeProcessor (2);
    const auto signal = loud (2, 3000);
    const auto a = processInBlocks<float> (*processor, signal, 512);
    const auto b = processInBlocks<float> (*fresh, signal, 512);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i));
}

} // namespace
