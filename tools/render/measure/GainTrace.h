#pragma once

#include "engine/TransientEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace quillfern::render
{

// What the two stages do to each sample frame, in dB.
struct StageGains
{
    float raiseDb;   // stage 1: how far the attack is turned up (>= 0)
    float limiterDb; // stage 2: the limiter's gain change (<= 0), the deeper channel's
};

// Runs the product's engine beside the processor, sample frame by sample
// frame, on the same input and settings as the processor's own path, so that
// the gain of each stage can be read out after every frame. Its output is the
// processor's output (a test holds it to that bit for bit).
class GainTrace
{
public:
    GainTrace (double sampleRate, int numChannels, bool enabled, double depth, double snap);

    // Processes `audio` in place and writes one StageGains per frame.
    void process (juce::AudioBuffer<float>& audio, StageGains* gains) noexcept;

private:
    double sampleRate, depth, snap;
    bool mono, enabled;
    double state[engineStateSize] = {};
    TransientEngine engine;
};

} // namespace quillfern::render
