// The CLAP module's editor through the format's GUI extension, as a Windows
// host embeds it (Win32 API): created, given the host's scale (1 and 2),
// placed in the host's window and shown, looked at on the screen, destroyed;
// twice per instance, and the host's window is left as it was.
#include "clap/ClapFixture.h"
#include "windows/EditorScreen.h"
#include "windows/MessagePump.h"

#include <cstdio>

namespace
{
using namespace quillfern::test;

constexpr int tickMs = 50;

class ClapWin32Editor : public ClapFixture, public ::testing::WithParamInterface<int>
{
};

TEST_P (ClapWin32Editor, OpensAtTheHostsScaleInItsWindowAndCloses)
{
    const int scale = GetParam();
    const auto& p = plugin->get();
    const auto* gui = plugin->extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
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

        clap_window_t parent {};
        parent.api = CLAP_WINDOW_API_WIN32;
        parent.win32 = window.handle();
        ASSERT_TRUE (gui->set_parent (&p, &parent));
        EXPECT_TRUE (gui->show (&p));

        // The window may take a moment to appear on a busy machine.
        HWND editor = nullptr;
        for (int waited = 0; editor == nullptr && waited < 3000; waited += tickMs)
        {
            pumpMessages (tickMs, [&] { host.runTimers (p); });
            editor = findEditorWindow (window.handle(), scale);
        }
        ASSERT_NE (editor, nullptr) << "no editor window of " << size.getWidth() << " x " << size.getHeight()
                                    << "; the host's windows:" << windowSizes (window.handle());
        pumpMessages (3 * tickMs);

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
        pumpMessages (tickMs);
        EXPECT_EQ (GetWindow (window.handle(), GW_CHILD), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P (HostScales, ClapWin32Editor, ::testing::Values (1, 2),
                          [] (const auto& scale) { return "Scale" + std::to_string (scale.param); });

} // namespace
