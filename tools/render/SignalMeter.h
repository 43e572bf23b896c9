#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "TruePeakMeter.h"

#include <ebur128.h>

#include <memory>
#include <vector>

namespace quillfern::render
{

// What an engineer reads off a meter for a whole file. Levels are in dB;
// silence gives minus infinity, and a figure the file is too short or too
// odd for (loudness needs 400 ms) is NaN.
struct SignalFigures
{
    double samplePeakDbfs = 0.0;
    double truePeakDbtp = 0.0;
    double integratedLufs = 0.0;
    double rmsDbfs = 0.0;
    double crestFactorDb = 0.0; // sample peak over RMS
};

// Measures audio block by block. Loudness and true peak come from libebur128
// (ITU-R BS.1770 with its 4x oversampled true peak); sample peak and RMS are
// taken over all channels together.
class SignalMeter
{
public:
    SignalMeter (int numChannels, double sampleRate);
    ~SignalMeter();

    void add (const juce::AudioBuffer<float>& block);

    // Call once, after the last block.
    SignalFigures figures();

private:
    int numChannels;
    ebur128_state* loudness = nullptr;                     // null when libebur128 refuses the format
    std::vector<std::unique_ptr<TruePeakMeter>> truePeaks; // one a channel, beside `loudness`
    std::vector<float> interleaved, channelSamples;
    double peak = 0.0;
    std::vector<double> sumsOfSquares; // a channel each: the same sums however the audio is cut into blocks
    juce::int64 numValues = 0;

    JUCE_DECLARE_NON_COPYABLE (SignalMeter)
};

} // namespace quillfern::render
