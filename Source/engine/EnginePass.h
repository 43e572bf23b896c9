#pragma once

// What the vector maths needs to run one chunk of frames through both of the
// engine's stages (VectorMath.h's runPass), and what it reports about a
// chunk's stage targets. Plain data: the engine fills it, each instruction
// set's kernel reads it.

#include "engine/StageCurve.h"

namespace quillfern
{

// The most frames one pass takes: as many as a host's usual block, so that
// stage 2's smoothing, which trails stage 1's within a pass, runs alone only
// for a few groups at its end.
constexpr int passFrames = 256;

// One stage's smoothing: the coefficients of an envelope's approach to its
// target, deeper (attack) and shallower (release).
struct SmoothingCoefficients
{
    double attack = 0.0, release = 0.0;
};

struct EnginePass
{
    const double* inL = nullptr;
    const double* inR = nullptr;
    double* outL = nullptr; // may alias inL
    double* outR = nullptr; // may alias inR; not written in mono
    int numFrames = 0;      // 1 ... passFrames
    bool mono = false;
    bool cleanInputs = false; // inputs read by the rule of InputCleaning.h

    // Stage 1's targets for these frames, found beforehand. At rest, its
    // envelopes stay where they are and pass the input unchanged; linked,
    // both its envelopes and all its targets are the same bits on both
    // sides, so that one exponential serves both.
    const double* boostTargetsL = nullptr;
    const double* boostTargetsR = nullptr;
    bool boostAtRest = false;
    bool boostLinked = false;
    SmoothingCoefficients boost;

    // Stage 2 finds its own targets from stage 1's output.
    const StageCurve* limiter = nullptr;
    SmoothingCoefficients limiterSmoothing;

    // The engine's state block: stage k's envelopes in elements k and k + 8.
    double* state = nullptr;
    double nepersPerDb = 0.0; // dB to the natural exponent of the gain
};

// What finding a run's targets saw.
struct TargetsFound
{
    bool measured = false; // a magnitude at or above the stage's floor
    bool linked = true;    // left and right targets the same bits throughout
};

} // namespace quillfern
