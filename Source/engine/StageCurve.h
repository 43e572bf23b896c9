#pragma once

// A dynamics stage's static curve and stereo link over a run of frames, left
// and right interleaved: the same source for the engine's frame-by-frame path
// and for the vector maths' wide one, so that both give the same bits as long
// as neither fuses a multiply into an add.

namespace quillfern
{

// Below this magnitude a sample is measured as silence (-160 dB, which is
// also 20 * log10 (1e-8), so the floor joins the curve).
constexpr double silenceFloor = 1e-8;

// What the curve and the link need, with the reciprocals that spare the curve
// its divisions.
struct StageCurve
{
    double threshold = 0.0, kneeHalfWidth = 1.0, link = 0.0;
    double inverseRatio = 1.0;      // 1 / ratio
    double inverseKneeWidth = 0.25; // 1 / (4 kneeHalfWidth)
    double unlinked = 1.0;          // 1 - link
    double unchangedBelow = 0.0;    // magnitudes surely under the knee
};

// Gain changes in dB for whole frames (V holds pairs of left and right),
// given the magnitudes and their levels (20 log10): the static curve less the
// level, exactly 0 where the stage does not measure. Without branches, so
// that levels either side of the knee cost the same.
template <typename V>
inline __attribute__ ((always_inline)) V gainChangesOf (V magnitude, V level, const StageCurve& s) noexcept
{
    const auto measured = (magnitude >= silenceFloor) & (magnitude >= s.unchangedBelow);
    const auto intoKnee = level - s.threshold + s.kneeHalfWidth;
    const auto inKnee = ((s.inverseRatio - 1.0) * intoKnee) * intoKnee * s.inverseKneeWidth + level;
    const auto overKnee = (level - s.threshold) * s.inverseRatio + s.threshold;
    const auto curve =
        level <= s.threshold - s.kneeHalfWidth ? level : (level > s.threshold + s.kneeHalfWidth ? overKnee : inKnee);
    return measured ? curve - level : V {};
}

// Each value's neighbour in its frame: left and right swapped.
template <typename V, int... lane>
inline __attribute__ ((always_inline)) V otherChannel (V v) noexcept
{
    return __builtin_shufflevector (v, v, (lane ^ 1)...);
}

// What each envelope aims at: its own gain change, and the linked part the
// deeper of the frame's two (fmin, as gain changes are never NaN). `swapped`
// is the gain changes with each frame's channels swapped.
template <typename V>
inline __attribute__ ((always_inline)) V targetsOf (V gain, V swapped, const StageCurve& s) noexcept
{
    const auto deeper = swapped < gain ? swapped : gain;
    return s.unlinked * gain + deeper * s.link;
}

} // namespace quillfern
