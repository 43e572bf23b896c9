// The CLAP module's editor through the format's GUI extension, as a Windows
// host embeds it (Win32 API): created, given the host's scale (1 and 2),
// placed in the host's window and shown, looked at on the screen, destroyed;
// twice per instance, and the host's window is left as it was. Also in a host
// that unmasks floating-point exceptions, and taken out of a running host
// with the instance.
#include "clap/ClapAudioThread.h"
#include "clap/ClapEditorUnderTraps.h"
#include "clap/ClapFixture.h"
#include "support/TestSignal.h"
#include "support/UnmaskedTraps.h"
#include "windows/EditorScreen.h"
#include "windows/MessagePump.h"

#include <cstdio>

namespace
{
using namespace quillfern::test;

constexpr int tickMs = 50;

class ClapWin32EditorHost : public ClapFixture
{
protected:
    const clap_plugin_t& p = plugin->get();
    const clap_plugin_gui_t* gui = plugin->extension<clap_plugin_gui_t> (CLAP_EXT_GUI);

    // The host's loop: its messages and the plug-in's timers.
    void pump (int milliseconds)
    {
        pumpMessages (milliseconds, [&] { host.runTimers (p); });
    }

    // Places the editor, created at `scale`, in `window` and shows it, as
    // hosts do; its window once it is there (a busy machine may take a moment).
    HWND showIn (const HostWindow& window, int scale)
    {
        clap_window_t parent {};
        parent.api = CLAP_WINDOW_API_WIN32;
        parent.win32 = window.handle();
        EXPECT_TRUE (gui->set_parent (&p, &parent));
        EXPECT_TRUE (gui->show (&p));
        HWND editor = nullptr;
        for (int waited = 0; editor == nullptr && waited < 3000; waited += tickMs)
        {
            pump (tickMs);
            editor = findEditorWindow (window.handle(), scale);
        }
        EXPECT_NE (editor, nullptr) << "no editor window of " << editorSizeAt (scale).getWidth() << " x "
                                    << editorSizeAt (scale).getHeight()
                                    << "; the host's windows:" << windowSizes (window.handle());
        return editor;
    }

    // The frame of the Depth strip of `scale` that the screen shows.
    static int depthFrameShown (HWND editor, int scale)
    {
        const auto strip = picture (scale == 2 ? "depthKnob2x.png" : "depthKnob.png");
        return closestFrame (strip, captureScreen (editor, scale).getClippedImage (depthKnob * scale),
                             scale * knobSize);
    }

    // In a host that unmasks invalid operations, divisions by zero and overflows
    // (_controlfp), the editor opens at the host's scale, paints, follows the host
    // through every setting and a sweep of values (out-of-range ones included) and
    // goes away while the host changes a parameter, without a trap (which ends
    // this program, naming the step), and leaves the host's modes as they were.
    void opensPaintsFollowsTheHostAndClosesWithTrapsUnmasked (int scale)
    {
        ASSERT_NE (gui, nullptr);
        ASSERT_EQ (plugin->parameterIds().size(), 3u);
        HostWindow window (scale);
        {
            ScopedUnmaskedTraps traps ("opening the CLAP editor at scale " + std::to_string (scale));
            ASSERT_TRUE (gui->create (&p, CLAP_WINDOW_API_WIN32, false));
            EXPECT_TRUE (gui->set_scale (&p, scale));
            const auto editor = showIn (window, scale);
            ASSERT_NE (editor, nullptr);
            traps.now ("the CLAP editor's first paint");
            pump (3 * tickMs);
            EXPECT_EQ (depthFrameShown (editor, scale), 19);

            followTheHostUnderTraps (*plugin, traps, [this] (int ms) { pump (ms); }, tickMs);
            pump (3 * tickMs);
            EXPECT_EQ (depthFrameShown (editor, scale), 57);

            closeTheEditorUnderTraps (*plugin, *gui, traps, [this] (int ms) { pump (ms); }, tickMs);
        }
        EXPECT_EQ (GetWindow (window.handle(), GW_CHILD), nullptr);
    }
};

class ClapWin32Editor : public ClapWin32EditorHost, public ::testing::WithParamInterface<int>
{
};

TEST_P (ClapWin32Editor, OpensAtTheHostsScaleInItsWindowAndCloses)
{
    const int scale = GetParam();
    ASSERT_NE (gui, nullptr);
    EXPECT_TRUE (gui->is_api_supported (&p, CLAP_WINDOW_API_WIN32, false));
    EXPECT_FALSE (gui->is_api_supported (&p, CLAP_WINDOW_API_WIN32, true)); // embedded only

    const auto suffix = scale == 2 ? "2x.png" : ".png";
    const auto depthStrip = picture ((std::string ("depthKnob") + suffix).c_str());
    const auto snapStrip = picture ((std::string ("snapKnob") + suffix).c_str());
    const auto litLamp = picture ((std::string ("bypassBtnOn") + suffix).c_str());
    const auto size = editorSizeAt (scale);
    HostWindow window (scale);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        ASSERT_TRUE (gui->create (&p, CLAP_WINDOW_API_WIN32, false));
        EXPECT_TRUE (gui->set_scale (&p, scale));
        EXPECT_FALSE (gui->can_resize (&p));
        uint32_t width = 0, height = 0;
        ASSERT_TRUE (gui->get_size (&p, &width, &height));
        EXPECT_EQ (width, static_cast<uint32_t> (size.getWidth()));
        EXPECT_EQ (height, static_cast<uint32_t> (size.getHeight()));

        const auto editor = showIn (window, scale);
        ASSERT_NE (editor, nullptr);
        pump (3 * tickMs);

        // The default settings (Depth 0.30, Snap 0.60, on) from the pictures
        // of the host's scale.
        const auto shown = captureScreen (editor, scale);
        if (round == 0)
            keep (shown, "clap");
        const auto depthShown = shown.getClippedImage (depthKnob * scale);
        EXPECT_EQ (closestFrame (depthStrip, depthShown, scale * knobSize), 19);
        EXPECT_EQ (closestFrame (snapStrip, shown.getClippedImage (snapKnob * scale), scale * knobSize), 38);
        EXPECT_LT (meanDifference (shown.getClippedImage (lamp * scale), litLamp), 2.0);
        if (scale == 2)
        {
            // The 2x pictures themselves, not the 1x ones enlarged.
            const auto sharp = depthStrip.getClippedImage ({ 0, 19 * 2 * knobSize, 2 * knobSize, 2 * knobSize });
            const auto soft = picture ("depthKnob.png")
                                  .getClippedImage ({ 0, 19 * knobSize, knobSize, knobSize })
                                  .rescaled (2 * knobSize, 2 * knobSize, juce::Graphics::lowResamplingQuality);
            const auto toSharp = meanDifference (depthShown, sharp), toSoft = meanDifference (depthShown, soft);
            std::printf ("Depth knob at scale 2: %.3f from the 2x frame, %.3f from the 1x frame enlarged\n", toSharp,
                         toSoft);
            EXPECT_LT (toSharp * 4.0, toSoft);
        }

        gui->destroy (&p);
        pump (tickMs);
        EXPECT_EQ (GetWindow (window.handle(), GW_CHILD), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P (HostScales, ClapWin32Editor, ::testing::Values (1, 2),
                          [] (const auto& scale) { return "Scale" + std::to_string (scale.param); });

class ClapWin32EditorUnmaskedTraps : public ClapWin32EditorHost, public ::testing::WithParamInterface<int>
{
};

TEST_P (ClapWin32EditorUnmaskedTraps, OpensPaintsFollowsTheHostAndCloses)
{
    opensPaintsFollowsTheHostAndClosesWithTrapsUnmasked (GetParam());
}

INSTANTIATE_TEST_SUITE_P (HostScales, ClapWin32EditorUnmaskedTraps, ::testing::Values (1, 2),
                          [] (const auto& scale) { return "Scale" + std::to_string (scale.param); });

// The same on a display at 192 dots per inch (a prefix of its own), the host
// giving the display's scale.
using ClapWin32EditorUnmaskedTrapsAt192Dpi = ClapWin32EditorHost;
TEST_F (ClapWin32EditorUnmaskedTrapsAt192Dpi, OpensPaintsFollowsTheHostAndCloses)
{
    ASSERT_EQ (displayDpi(), 192);
    opensPaintsFollowsTheHostAndClosesWithTrapsUnmasked (2);
}

// A host closes the project while the instance plays with its editor open
// and follows the host's automation: it hides and destroys the editor, stops
// processing on the audio thread (which runs on) and deactivates and
// destroys the instance on the main thread. Nothing is reported either way.
TEST_F (ClapWin32EditorHost, AnInstanceWithItsEditorOpenIsTakenOutOfARunningHost)
{
    ASSERT_NE (gui, nullptr);
    HostWindow window (1);
    ASSERT_TRUE (gui->create (&p, CLAP_WINDOW_API_WIN32, false));
    EXPECT_TRUE (gui->set_scale (&p, 1));
    ASSERT_NE (showIn (window, 1), nullptr);
    const auto ids = plugin->parameterIds();
    std::vector<ParamChange> automation;
    for (uint32_t frame = 0; frame < 256 * 2000; frame += 2048)
        automation.push_back ({ frame, ids[1], (frame % 4096) != 0 ? 0.9 : 0.1 });
    ASSERT_TRUE (plugin->activate (48000.0, 1, 256));
    {
        ClapAudioThread audio (p, testSignal (2, 256 * 2000, 9), automation, 256);
        while (audio.blocksDone() < 40)
            pump (tickMs);
        EXPECT_TRUE (gui->hide (&p));
        gui->destroy (&p);
        audio.letGo();
        plugin->deactivate();
        plugin.reset();
        EXPECT_TRUE (audio.started());
        EXPECT_TRUE (audio.allContinued());
    }
    pumpMessages (tickMs);
    EXPECT_EQ (GetWindow (window.handle(), GW_CHILD), nullptr);
}

} // namespace
