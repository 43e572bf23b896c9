// A VST3 host's window for the on-screen editor checks: loads the bundle with
// the framework's VST3 hosting, as hosts built on it do, and shows the
// plug-in's editor in a window of its own until it is killed. The host tells
// the editor its scale as such hosts do: the display's, from the desktop
// settings.
//
// usage: quillfern-vst3-window VST3_BUNDLE
#include "vst3/Vst3Plugin.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace
{
// On a desktop, the window manager has made these names known long before a
// host opens; on the bare virtual display of the checks nobody has, and the
// framework's top-level window would set a property with no name. The
// connection stays open: were it the display's only client, closing it would
// reset the server and forget the names again.
::Display* announceWindowManagerNames()
{
    auto* display = XOpenDisplay (nullptr);
    if (display != nullptr)
        for (const auto* name :
             { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
               "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom (display, name, False);
    return display;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: quillfern-vst3-window VST3_BUNDLE\n");
        return 2;
    }
    [[maybe_unused]] auto* const namesKept = announceWindowManagerNames();
    const juce::ScopedJuceInitialiser_GUI framework;
    juce::String error;
    auto plugin = quillfern::test::loadVst3 (juce::String::fromUTF8 (argv[1]), error);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "cannot load %s: %s\n", argv[1], error.toRawUTF8());
        return 1;
    }
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    if (editor == nullptr)
    {
        std::fprintf (stderr, "the plug-in made no editor\n");
        return 1;
    }
    juce::DocumentWindow window ("Quillfern (VST3)", juce::Colours::black, 0, true);
    window.setUsingNativeTitleBar (true);
    window.setContentNonOwned (editor.get(), true);
    window.setTopLeftPosition (40, 40);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoop();
    window.clearContentComponent();
    return 0;
}
