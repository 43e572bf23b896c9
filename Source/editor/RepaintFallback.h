#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillfern
{
// Carries out the window's pending repaints now. On Windows the framework
// hands recorded repaints to the system only when the display's vertical-blank
// signal arrives, and some systems (Wine among them) never report one: there
// the editor would keep its first picture forever. The poll calls this after
// each repaint, so every change shows within one poll period everywhere.
// Elsewhere the window system already paints on its own, and this does nothing.
void performPendingRepaints (juce::Component& window);
} // namespace quillfern
