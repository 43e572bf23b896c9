#pragma once

// The dispatch table behind VectorMath.h: one entry per instruction set,
// each defined in its own file compiled for that set.

#include "engine/EnginePass.h"

namespace quillfern::vectormath
{

struct KernelTable
{
    void (*scaledExp) (const double* in, double* out, int count, double scale) noexcept;
    void (*log10) (const double* in, double* out, int count) noexcept;
    TargetsFound (*findTargets) (const double* inL, const double* inR, int count, const StageCurve& curve,
                                 double skipBelow, double* targetsL, double* targetsR) noexcept;
    // The same with the inputs read by the rule of InputCleaning.h.
    TargetsFound (*findCleanedTargets) (const double* inL, const double* inR, int count, const StageCurve& curve,
                                        double skipBelow, double* targetsL, double* targetsR) noexcept;
    void (*runPass) (const EnginePass& pass) noexcept;
    bool (*allEqual) (const double* values, int count) noexcept;
};

extern const KernelTable sse2Kernels;   // VectorMathSse2.cpp
extern const KernelTable avx2Kernels;   // VectorMathAvx2.cpp
extern const KernelTable avx512Kernels; // VectorMathAvx512.cpp

} // namespace quillfern::vectormath
