#pragma once

#include "engine/TransientEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <thread>

// The effect: buses, the three parameters, block processing in double
// precision through the transient engine, and the saved state. It has no
// editor of its own; hosts get QuillfernPlugin (editor/QuillfernPlugin.h),
// which adds the window.
class QuillfernAudioProcessor : public juce::AudioProcessor
{
public:
    QuillfernAudioProcessor();
    ~QuillfernAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    bool supportsDoublePrecisionProcessing() const override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Owned by the processor's parameter list; the editor reads them.
    juce::AudioParameterBool* enableParam = nullptr;
    juce::AudioParameterFloat* depthParam = nullptr;
    juce::AudioParameterFloat* snapParam = nullptr;

private:
    // Envelopes of the transient engine; all zero is the cleared state.
    std::unique_ptr<double[]> engineState;
    quillfern::TransientEngine engine;

    // One background check per instance for a newer version; the destructor
    // waits for it.
    std::atomic<bool> updateCheckStarted { false };
    std::thread updateThread;

public:
    // Set by the update thread to the check's answer; the editor polls it.
    std::atomic<bool> newVersionAvailable { false };

private:
    void checkForNewVersion();

    // Both paths' processing, under the caller's floating-point guard.
    void processInDoublePrecision (juce::AudioBuffer<double>& buffer) noexcept;

    // The float path's double-precision copy, allocated off the audio thread.
    // A block longer than this is processed in pieces of this length.
    juce::AudioBuffer<double> widenedBlock;

    void allocateWidenedBlock (int numChannels, int numSamples);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillfernAudioProcessor)
};
