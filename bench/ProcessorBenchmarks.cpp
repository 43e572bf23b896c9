#include "BenchmarkSignals.h"

#include "engine/QuillfernAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>

namespace quillfern::bench
{
namespace
{

    // Runs `signal` through the processor in host-sized float blocks, once per
    // iteration; the processor's envelopes carry over as they would in a session.
    // `beforeBlock`, if given, runs ahead of each block with the block's index.
    void runProcessor (benchmark::State& state, const std::vector<std::vector<float>>& signal, int numChannels,
                       int framesPerBlock = blockSize,
                       const std::function<void (QuillfernAudioProcessor&, int)>& beforeBlock = {})
    {
        QuillfernAudioProcessor processor;
        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);
        processor.setRateAndBufferSizeDetails (sampleRate, framesPerBlock);
        processor.prepareToPlay (sampleRate, framesPerBlock);

        const auto total = static_cast<int> (signal[0].size());
        juce::AudioBuffer<float> block (numChannels, framesPerBlock);
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            for (int start = 0; start + framesPerBlock <= total; start += framesPerBlock)
            {
                if (beforeBlock)
                    beforeBlock (processor, start / framesPerBlock);
                for (int c = 0; c < numChannels; ++c)
                    block.copyFrom (c, 0, signal[(size_t) c].data() + start, framesPerBlock);
                processor.processBlock (block, midi);
                benchmark::ClobberMemory();
            }
        }
        state.counters["frames"] = (total / framesPerBlock) * framesPerBlock;
    }

    void Baseline_CopyBlock (benchmark::State& state)
    {
        static const auto signal = drumLoop (2, static_cast<int> (sampleRate));
        const auto total = static_cast<int> (signal[0].size());
        juce::AudioBuffer<float> block (2, blockSize);

        for (auto _ : state)
        {
            for (int start = 0; start + blockSize <= total; start += blockSize)
            {
                for (int c = 0; c < 2; ++c)
                    block.copyFrom (c, 0, signal[(size_t) c].data() + start, blockSize);
                benchmark::ClobberMemory();
            }
        }
        state.counters["frames"] = (total / blockSize) * blockSize;
    }

    void Process_StereoDrums (benchmark::State& state)
    {
        static const auto signal = drumLoop (2, static_cast<int> (sampleRate));
        runProcessor (state, signal, 2);
    }

    // Same buffer and block size as Peer/TransientDesigner.
    void Process_StereoDrums256 (benchmark::State& state)
    {
        static const auto signal = drumLoop (2, static_cast<int> (sampleRate));
        runProcessor (state, signal, 2, comparisonBlockSize);
    }

    // Depth and Snap move at every block, the finest a host's automation can
    // reach from outside processBlock; the engine reads them at every sample.
    // They are set the way the plug-in wrappers apply host automation.
    void Process_StereoAutomated (benchmark::State& state)
    {
        static const auto signal = drumLoop (2, static_cast<int> (sampleRate));
        runProcessor (state, signal, 2, comparisonBlockSize,
                      [] (QuillfernAudioProcessor& processor, int block)
                      {
                          const auto phase = static_cast<float> (block);
                          processor.depthParam->setValueNotifyingHost (0.5f + 0.4f * std::sin (phase * 0.05f));
                          processor.snapParam->setValueNotifyingHost (0.5f + 0.4f * std::sin (phase * 0.08f + 1.0f));
                      });
    }

    void Process_MonoDrums (benchmark::State& state)
    {
        static const auto signal = drumLoop (1, static_cast<int> (sampleRate));
        runProcessor (state, signal, 1);
    }

    // 40 s after one hit: without flush-to-zero the release envelopes would be
    // subnormal for most of this passage.
    void Process_StereoNearSilence (benchmark::State& state)
    {
        static const auto signal = hitThenNearSilence (2, static_cast<int> (sampleRate * 40));
        runProcessor (state, signal, 2);
    }

    BENCHMARK (Baseline_CopyBlock)->Name ("Baseline/CopyBlock")->Unit (benchmark::kMillisecond);
    BENCHMARK (Process_StereoDrums)->Name ("ProcessBlock/StereoDrums")->Unit (benchmark::kMillisecond);
    BENCHMARK (Process_StereoDrums256)->Name ("ProcessBlock/StereoDrums256")->Unit (benchmark::kMillisecond);
    BENCHMARK (Process_StereoAutomated)->Name ("ProcessBlock/StereoAutomated")->Unit (benchmark::kMillisecond);
    BENCHMARK (Process_MonoDrums)->Name ("ProcessBlock/MonoDrums")->Unit (benchmark::kMillisecond);
    BENCHMARK (Process_StereoNearSilence)->Name ("ProcessBlock/StereoNearSilence")->Unit (benchmark::kMillisecond);

} // namespace
} // namespace quillfern::bench
