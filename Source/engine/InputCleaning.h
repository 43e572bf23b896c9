#pragma once

// The processor's rule for what reaches the envelopes: a sample this close to
// zero is silence, and one that is not finite or larger than any
// single-precision value (both only come from a faulty upstream plug-in) is
// silenced too, so that it cannot poison the envelopes for the rest of the
// session: near the largest double, twice the input overflows. Every other
// single-precision sample passes. The engine applies it as it reads a run's
// samples, so that each sample is touched once.

#include <cmath>
#include <limits>

namespace quillfern
{

constexpr double quietestKept = 1e-8;
constexpr double loudestKept = static_cast<double> (std::numeric_limits<float>::max());

inline double cleanedSample (double x) noexcept
{
    const auto magnitude = std::fabs (x);
    return (magnitude >= quietestKept && magnitude <= loudestKept) ? x : 0.0;
}

} // namespace quillfern
