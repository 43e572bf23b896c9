#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "render/measure/TruePeakMeter.h"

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

    // Samples that are not numbers (NaN or infinite), measured as 0.
    juce::int64 nonFiniteSamples = 0;

    // False when the sample rate lies outside what the loudness meter takes:
    // loudness and true peak are then not measured (NaN).
    bool loudnessMetered = true;

    // True when the file is shorter than one 400 ms loudness block: its
    // loudness (minus infinity) says nothing about how loud it is.
    bool tooShortForLoudness = false;
};

// Measures audio block by block. Loudness and true peak come from libebur128
// (ITU-R BS.1770 with its 4x oversampled true peak); sample peak and RMS are
// taken over all channels together.
class SignalMeter
{
public:
    // The whole-number sample rates libebur128 measures. It takes 16 Hz and
    // 17 Hz too, but there its loudness buffer is shorter than the 400 ms
    // block it fills, and it writes past its end.
    static constexpr double lowestMeteredRate = 18.0, highestMeteredRate = 2822400.0;

    static bool canMeterLoudness (double sampleRate);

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
    juce::int64 nonFinite = 0;
    std::vector<double> sumsOfSquares; // a channel each: the same sums however the audio is cut into blocks
    juce::int64 numValues = 0, framesAdded = 0, framesPerBlock = 0;

    JUCE_DECLARE_NON_COPYABLE (SignalMeter)
};

} // namespace quillfern::render
