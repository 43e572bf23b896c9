#pragma once

// Depth and Snap as the audio thread reads them: at every sample, so that
// automation lands on the next sample, and all the reads of a run first, so
// that the rest of the work runs many samples at a time.

#include <cstdint>
#include <cstring>

namespace quillfern
{

// Fills depths and snaps with one read of each knob per sample (numSamples >= 1);
// returns whether every value read equals the run's first, bit for bit, so
// that the engine can take both once for the whole run.
template <typename ReadDepth, typename ReadSnap>
bool readKnobsAtEverySample (ReadDepth readDepth, ReadSnap readSnap, float* depths, float* snaps,
                             int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        depths[i] = readDepth();
        snaps[i] = readSnap();
    }
    std::uint32_t firstDepth, firstSnap, differ = 0;
    std::memcpy (&firstDepth, depths, sizeof firstDepth);
    std::memcpy (&firstSnap, snaps, sizeof firstSnap);
    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t d, s;
        std::memcpy (&d, depths + i, sizeof d);
        std::memcpy (&s, snaps + i, sizeof s);
        differ |= (d ^ firstDepth) | (s ^ firstSnap);
    }
    return differ == 0;
}

} // namespace quillfern
