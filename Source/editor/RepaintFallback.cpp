/*
 * Flushes repaints through the window's native peer; without one, nothing happens.
 */
#include "editor/RepaintFallback.h"

void quillfern::performPendingRepaints ([[maybe_unused]] juce::Component& window)
{
#if JUCE_WINDOWS
    if (auto* peer = window.getPeer())
        peer->performAnyPendingRepaintsNow();
#endif
}
