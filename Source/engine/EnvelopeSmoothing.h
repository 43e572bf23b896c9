#pragma once

// One frame of a stage's envelope smoothing, for both channels at once: an
// attenuation deeper than the current envelope moves with the attack
// coefficient, an equal or shallower one with the release coefficient. As
// both coefficients are positive, the distance to the target times the one
// that applies is the smaller of both products when attack <= release, and
// the larger otherwise, bit for bit; that spares the comparison on the one
// chain of work that cannot run ahead.

#include <emmintrin.h>

namespace quillfern
{

typedef double EnvelopePair __attribute__ ((vector_size (16)));

struct EnvelopeSmoothing
{
    EnvelopeSmoothing (EnvelopePair start, double attackCoefficient, double releaseCoefficient) noexcept
        : envelope (start), attack (EnvelopePair {} + attackCoefficient),
          release (EnvelopePair {} + releaseCoefficient), attackIsFaster (attackCoefficient <= releaseCoefficient)
    {
    }

    inline __attribute__ ((always_inline)) EnvelopePair step (EnvelopePair target) noexcept
    {
        const auto distance = envelope - target;
        const auto byAttack = distance * attack, byRelease = distance * release;
        envelope = (attackIsFaster ? _mm_min_pd (byAttack, byRelease) : _mm_max_pd (byAttack, byRelease)) + target;
        return envelope;
    }

    // Whether both envelopes are at or under 0 dB, as a stage's always are.
    bool atOrUnderZero() const noexcept { return ! (envelope[0] > 0.0) && ! (envelope[1] > 0.0); }

    // step toward targets of +0 from envelopes at or under 0 dB, bit for
    // bit: the distance is the envelope itself and the release coefficient
    // applies, whichever is faster. Adding the target changes nothing but
    // the sign of a zero, so it is left out of the chain from frame to frame,
    // which is one multiply; a run of these ends with settle().
    inline __attribute__ ((always_inline)) EnvelopePair decayStep() noexcept
    {
        envelope = envelope * release;
        return envelope + 0.0;
    }

    inline __attribute__ ((always_inline)) void settle() noexcept { envelope = envelope + 0.0; }

    EnvelopePair envelope;
    const EnvelopePair attack, release;
    const bool attackIsFaster;
};

} // namespace quillfern
