#pragma once

#include <vector>

namespace quillfern::test
{

// Drum-like test material: decaying bursts over a quiet bed, per channel.
std::vector<std::vector<float>> testSignal (int numChannels, int numSamples, unsigned seed = 1);

} // namespace quillfern::test
