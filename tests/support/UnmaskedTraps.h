#pragma once

// What a host built on another language's runtime does: invalid operations,
// divisions by zero and overflows unmasked, so that any of them in a plug-in
// traps (SIGFPE; a structured exception on Windows) and takes the host down.
// The cases every host-level check drives through the plug-in that way.

#include <string>
#include <vector>

namespace quillfern::test
{

// Unmasks the three exceptions for as long as it lives and restores the
// previous modes. Where the system lets us, a trap ends the program with a
// line naming the case in progress (`during`).
class ScopedUnmaskedTraps
{
public:
    explicit ScopedUnmaskedTraps (const std::string& during);
    ~ScopedUnmaskedTraps();

    // Names the case in progress for the report of a trap.
    void now (const std::string& during);

    // Whether the three exceptions are still unmasked, as this left them.
    static bool unmasked();

    ScopedUnmaskedTraps (const ScopedUnmaskedTraps&) = delete;
    ScopedUnmaskedTraps& operator= (const ScopedUnmaskedTraps&) = delete;

private:
    unsigned int previous = 0;
};

// One block of stereo material (planar, 512 frames) and what it is.
struct TrapSignal
{
    std::string name;
    std::vector<std::vector<float>> channels;
};

// A short hit then digital silence, one silent channel beside a sine, values
// under the silence floor and denormals, full scale, far past full scale.
std::vector<TrapSignal> trapSignals();

// Depth, Snap and Enable as a host sets them (normalised, Enable 0 or 1),
// with values out of the range a careless host may send.
struct TrapSetting
{
    float depth, snap, enable;
};
std::vector<TrapSetting> trapSettings();

// Normalised values an automation lane sweeps through within a block, the
// out-of-range ones included.
std::vector<float> automationSweep();

} // namespace quillfern::test
