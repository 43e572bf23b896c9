#pragma once

#include <optional>

namespace quillfern::render
{

// A root note with its fine tuning, as one pitch: cents above MIDI note 0.
// A WAV sampler chunk holds the tuning as a fraction of a semitone upwards
// (0 to 99 cents), an AIFF instrument chunk as -50 to +50 cents; the same
// pitch takes the note below or above where the other's range ends.
struct RootNote
{
    int note = 60, cents = 0;

    int pitch() const noexcept { return 100 * note + cents; }

    // The note and cents holding `pitch` with cents from `lowestCents` to
    // `lowestCents` + 99; nothing when the note would lie outside 0 to 127.
    static std::optional<RootNote> of (int pitch, int lowestCents);
};

constexpr int wavLowestCents = 0;
constexpr int aiffLowestCents = -50;

} // namespace quillfern::render
