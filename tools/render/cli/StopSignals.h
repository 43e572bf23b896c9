#pragma once

#include <juce_core/juce_core.h>

namespace quillfern::render
{

// Ctrl-C (SIGINT), a termination request (SIGTERM), a closed terminal
// (SIGHUP) and SIGQUIT stop a run. The handler only notes the signal: renders
// see it at their next block, leave nothing behind and the run says how it
// ended; then the process ends by that same signal, so that a shell, and a
// loop running the renderer file after file, see it was stopped. Should the run not have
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

    // "SIGINT", "SIGTERM", "SIGHUP" or "SIGQUIT".
    juce::String signalName();

    // Tells the watch that the run ends on its own, now.
    void runEnded() noexcept;

    // Ends the process by the signal that came: its default action restored
    // and the signal raised again. Returns only if none came.
    void endBySignal() noexcept;
} // namespace StopSignals

} // namespace quillfern::render
