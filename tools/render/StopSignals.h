#pragma once

#include <juce_core/juce_core.h>

namespace quillfern::render
{

// Ctrl-C (SIGINT) and a termination request (SIGTERM) stop a run. The
// handler only notes the signal: renders see it at their next block, leave
// nothing behind and the run says how it ended. Should the run not have
// ended shortly after the signal all the same (a read that blocks, a thread
// that waits), a watch ends the process itself, removing any staged file
// first, so that every run ends within a second of the signal.
namespace StopSignals
{
    // Once, before any work starts.
    void install();

    // Whether a signal came, and which: 0 when none.
    bool requested() noexcept;
    int signalNumber() noexcept;

    // "SIGINT" or "SIGTERM".
    juce::String signalName();

    // The shell's convention: 128 plus the signal's number (130, 143).
    int exitCode() noexcept;

    // Tells the watch that the run ends on its own, now.
    void runEnded() noexcept;
} // namespace StopSignals

} // namespace quillfern::render
