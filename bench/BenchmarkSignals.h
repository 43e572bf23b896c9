#pragma once

#include <vector>

namespace quillfern::bench
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Block size of the cases set side by side with the peer plug-in.
constexpr int comparisonBlockSize = 256;

// Drum-like material: hits with fast attacks and decays, a few seconds long.
std::vector<std::vector<float>> drumLoop (int numChannels, int numSamples);

// One full-scale hit, then near-silence long enough for the release
// envelopes to sink toward the subnormal range (tens of seconds).
std::vector<std::vector<float>> hitThenNearSilence (int numChannels, int numSamples);

} // namespace quillfern::bench
