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

    EnvelopePair envelope;
    const EnvelopePair attack, release;
    const bool attackIsFaster;
};

} // namespace quillfern
