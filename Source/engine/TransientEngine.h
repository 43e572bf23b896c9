#pragma once

// The sound of the product: a per-sample chain of a fast compressor used
// backwards (what it would turn down is turned up) and a 0 dBFS limiter.
// Plain C++ on a caller-owned state block, so it runs on the audio thread:
// no allocation, no lock, no I/O.

#include "engine/EnginePass.h"

namespace quillfern
{

// Doubles in the caller-owned state block. Stage k keeps its left envelope
// (gain change in dB) in element k and its right one in element k + 8;
// all zero is the cleared state.
constexpr int engineStateSize = 16;

// One sample frame through both stages. Writes the left output always and the
// right output only when `mono` is false; the outputs may alias the inputs.
void processTransientSample (double* state, double inL, double inR, double* outL, double* outR, double sampleRate,
                             double depth, double snap, bool mono) noexcept;

// One feed-forward dynamics stage with soft knee and stereo link; updates
// elements k and k + 8 of the state block.
void processDynamicsStage (double* state, int k, double a, double b, double* outL, double* outR, double sampleRate,
                           double attackTimeMs, double releaseTimeMs, double threshold, double ratio,
                           double kneeHalfWidth, double link, bool mono) noexcept;

// Per-sample factor by which an envelope's distance to its target shrinks,
// leaving 1 % of it after `timeMs`. A sample rate of 0 gives 0 (no smoothing).
double smoothingCoefficient (double sampleRate, double timeMs) noexcept;

// Static curve of a stage: output level in dB for input level x in dB.
double softKneeCurve (double x, double threshold, double ratio, double kneeHalfWidth) noexcept;

// What a stage needs that changes only with the sample rate or a parameter.
struct StageSettings : StageCurve
{
    double attack = 0.0, release = 0.0; // smoothing coefficients
    double ratio = 1.0;
};

StageSettings makeStageSettings (double sampleRate, double attackTimeMs, double releaseTimeMs, double threshold,
                                 double ratio, double kneeHalfWidth, double link) noexcept;

// How a run of frames is given to the engine, beyond its samples.
struct RunOptions
{
    bool mono = false;
    // One Depth and one Snap (depths[0], snaps[0]) for every frame of the run,
    // rather than one per frame.
    bool parametersHeld = false;
    // Every input sample read by the rule of InputCleaning.h first, as if the
    // caller had cleaned the run beforehand.
    bool cleanInputs = false;
};

// The engine for runs of frames, with the constants of both stages kept
// between samples. Gives the results of processTransientSample frame after
// frame, with Depth and Snap given per frame; the state block stays the
// caller's. Outputs may alias the inputs; in mono the right output is not
// written.
class TransientEngine
{
public:
    void processBlock (double* state, const double* inL, const double* inR, double* outL, double* outR, int numSamples,
                       double sampleRate, const double* depths, const double* snaps, bool mono) noexcept;

    void processBlock (double* state, const double* inL, const double* inR, double* outL, double* outR, int numSamples,
                       double sampleRate, const double* depths, const double* snaps, RunOptions options) noexcept;

    // Frames per pass through both stages.
    static constexpr int chunkSize = passFrames;

private:
    void setSampleRate (double sampleRate) noexcept;
    void setParameters (double depth, double snap) noexcept;
    // Magnitudes under this are surely under stage 1's knee.
    double boostSkipBelow() noexcept;

    double sampleRate = -1.0, depth = -1.0, snap = -1.0;
    StageSettings boost, limiter;
    double skipThreshold = 1.0, skipBelow = 0.0; // for stage 1's threshold, in dB
};

} // namespace quillfern
