#pragma once

// Many doubles at a time through the engine's own exponential and logarithm
// (VectorMathKernels.h states their error bounds), in the widest instruction
// set the processor runs. The same code on every platform, so that the cost
// and the sound never depend on the C library a user's system has.

#include "engine/EnginePass.h"

namespace quillfern::vectormath
{

// The instruction sets with kernels of their own, narrowest first.
enum class InstructionSet
{
    sse2,   // every x86-64 processor
    avx2,   // AVX2 with FMA
    avx512, // AVX-512F, with AVX2 and FMA
};

// out[i] = exp (in[i] * scale), for any count. A value's result depends only
// on the value, never on its place in the run.
void scaledExp (const double* in, double* out, int count, double scale) noexcept;

// out[i] = log10 (in[i]), for any count, likewise.
void log10 (const double* in, double* out, int count) noexcept;

// A dynamics stage's targets for a run of frames from its inputs, the left
// and right ones apart: bit for bit the arithmetic of StageCurve.h on every
// set (none of it fuses a multiply into an add). Where a few frames in a row
// all lie under skipBelow, which must be under the stage's knee, their
// targets are 0 without a logarithm. With `cleanInputs`, the inputs are read
// by the rule of InputCleaning.h.
TargetsFound findTargets (const double* inL, const double* inR, int count, const StageCurve& curve, double skipBelow,
                          double* targetsL, double* targetsR, bool cleanInputs = false) noexcept;

// A chunk of frames through both of the engine's stages (EnginePass.h).
void runPass (const EnginePass& pass) noexcept;

// Whether all of a run's values equal its first (count >= 1).
bool allEqual (const double* values, int count) noexcept;

// The set in use: the best this processor and its system support, unless a
// test or benchmark chose another. Switching is not for the audio thread.
InstructionSet activeInstructionSet() noexcept;
bool isSupported (InstructionSet set) noexcept;
// Switches to `set` if this processor supports it; returns whether it did.
bool useInstructionSet (InstructionSet set) noexcept;
const char* nameOf (InstructionSet set) noexcept;

} // namespace quillfern::vectormath
