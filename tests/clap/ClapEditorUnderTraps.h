#pragma once

// The host's side of an editor check with floating-point exceptions unmasked,
// the same on every platform: what it sends while the editor is open, and how
// it closes it. Opening the editor and looking at the screen are the
// platform's own.

#include "clap/ClapPlugin.h"
#include "support/UnmaskedTraps.h"

#include <clap/ext/gui.h>

#include <gtest/gtest.h>

namespace quillfern::test
{

// Every trap setting, then a sweep of values (out-of-range ones included),
// each followed by a tick of the editor's timer (`pump`, the host's loop).
// The plug-in's three parameters in their order: Enable, Depth, Snap.
template <typename Pump>
void followTheHostUnderTraps (ClapPlugin& plugin, ScopedUnmaskedTraps& traps, Pump pump, int tickMs)
{
    const auto ids = plugin.parameterIds();
    for (const auto& setting : trapSettings())
    {
        traps.now ("the CLAP editor following the host's settings");
        plugin.flushParameters ({ { 0, ids[0], setting.enable }, { 0, ids[1], setting.depth },
                                  { 0, ids[2], setting.snap } });
        pump (tickMs + 10);
    }
    for (const auto value : automationSweep())
    {
        traps.now ("the CLAP editor following the host's sweep");
        plugin.flushParameters ({ { 0, ids[1], value }, { 0, ids[2], 1.0 - value } });
        pump (tickMs + 10);
    }

    // What the editor must show at the end: Depth 0.9, Snap 0.3.
    traps.now ("the CLAP editor's last paint");
    plugin.flushParameters ({ { 0, ids[1], 0.9 }, { 0, ids[2], 0.3 } });
}

// Hidden and destroyed while the host changes a parameter, the host's modes
// left as they were.
template <typename Pump>
void closeTheEditorUnderTraps (ClapPlugin& plugin, const clap_plugin_gui_t& gui, ScopedUnmaskedTraps& traps, Pump pump,
                               int tickMs)
{
    traps.now ("closing the CLAP editor while the host changes a parameter");
    plugin.flushParameters ({ { 0, plugin.parameterIds()[1], 0.7 } });
    EXPECT_TRUE (gui.hide (&plugin.get()));
    gui.destroy (&plugin.get());
    pump (tickMs);
    EXPECT_TRUE (ScopedUnmaskedTraps::unmasked());
}

} // namespace quillfern::test
