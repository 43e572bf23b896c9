#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quillfern::render
{

constexpr double demoSampleRate = 48000.0;

// Two bars of kick, snare and hats at 120 bpm in stereo, identical on every
// run, peaking at -6 dBFS so that the effect has room to lift the hits.
juce::AudioBuffer<float> makeDemoPattern (double sampleRate = demoSampleRate);

} // namespace quillfern::render
