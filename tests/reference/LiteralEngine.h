#pragma once

// The literal reference engine: same interface as the product's free
// functions, computed the plain way.

namespace quillfern::reference
{

constexpr int engineStateSize = 16;

void processTransientSample (double* state, double inL, double inR, double* outL, double* outR, double sampleRate,
                             double depth, double snap, bool mono) noexcept;

void processDynamicsStage (double* state, int k, double a, double b, double* outL, double* outR, double sampleRate,
                           double attackTimeMs, double releaseTimeMs, double threshold, double ratio,
                           double kneeHalfWidth, double link, bool mono) noexcept;

double smoothingCoefficient (double sampleRate, double timeMs) noexcept;

double softKneeCurve (double x, double threshold, double ratio, double kneeHalfWidth) noexcept;

} // namespace quillfern::reference
