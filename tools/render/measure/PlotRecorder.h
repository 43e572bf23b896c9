#pragma once

#include "render/measure/GainTrace.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace quillfern::render
{

// Lowest and highest sample in one column of the picture; empty when no
// sample frame falls into it.
struct SampleRange
{
    float low = 0.0f, high = 0.0f;
    bool empty = true;

    void include (float x) noexcept;
};

// A short stretch of a render at full resolution, around its strongest attack.
struct AttackWindow
{
    juce::int64 startFrame = 0;
    juce::int64 attackFrame = 0;                   // where the stretch was chosen
    bool chosenByRaise = false;                    // by stage 1's largest raise, else by the input's peak
    float score = 0.0f;                            // that raise in dB, or that peak
    std::vector<std::vector<float>> input, output; // per channel
};

// Everything the picture of a render shows, gathered while it streams.
struct PlotData
{
    int numChannels = 0;
    double sampleRate = 0.0;
    juce::int64 numFrames = 0;
    std::vector<std::vector<SampleRange>> input, output; // per channel, per column
    std::vector<float> raiseDb;                          // per column, the highest
    std::vector<float> limiterDb;                        // per column, the deepest
    AttackWindow attack;
};

// Reduces a render to per-column ranges for the overview and keeps the
// stretch around the strongest attack, in bounded memory however long the
// file: the overview has a fixed number of columns, and the attack stretch is
// copied out of a short history when a stronger attack comes along.
class PlotRecorder
{
public:
    PlotRecorder (int numChannels, double sampleRate, juce::int64 numFrames, int numColumns);

    void add (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, const StageGains* gains);
    PlotData finish();

private:
    // Keeps the frames around the best-scoring frame seen so far. The last
    // frames live in a ring long enough for a whole stretch, which is copied
    // out once the frames after the attack have arrived, so a long crescendo
    // of ever higher peaks costs no more than one copy per stretch.
    class WindowCapture
    {
    public:
        WindowCapture (int numChannels, int framesBefore, int framesAfter);
        void add (juce::int64 frame, const float* const* input, const float* const* output, int index, float score);
        AttackWindow take (bool chosenByRaise);
        float bestScore() const noexcept { return best; }

    private:
        void copyOut();

        int numChannels, framesBefore, framesAfter, ringSize;
        std::vector<std::vector<float>> ringIn, ringOut;
        juce::int64 framesSeen = 0;
        AttackWindow window;
        bool pending = false;
        int stillToCome = 0;
        float best = 0.0f;
    };

    PlotData data;
    int numColumns;
    juce::int64 position = 0;
    WindowCapture byRaise, byPeak;
};

} // namespace quillfern::render
