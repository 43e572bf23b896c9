// The editors of both Windows modules in a host's window under Wine, looked at
// on the screen pixel by pixel: what they show at the default settings, after
// the host sets values and after a click on Enable. Each change must show
// within a tick of the editor's 50 ms poll. At 192 dots per inch, in a prefix
// of its own, the window is twice the size and drawn from the 2x pictures.
#include "support/AreaResampled.h"
#include "support/StripPieces.h"
#include "support/UnmaskedTraps.h"
#include "vst2/Vst2Module.h"
#include "vst3/Vst3Plugin.h"
#include "windows/EditorScreen.h"
#include "windows/MessagePump.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace quillfern::test;
using quillfern::test::meanDifference; // beside the one for ink below

// Around the value texts below the knobs, with room for the glyphs' overhang.
const juce::Rectangle<int> depthReadout { 140, 298, 64, 26 }, snapReadout { 437, 298, 64, 26 };
constexpr int tickMs = 50;

// How much dark ink covers each pixel of a readout, against the bare panel.
std::vector<double> inkCoverage (const juce::Image& shown, const juce::Image& panel)
{
    std::vector<double> coverage;
    for (int y = 0; y < shown.getHeight(); ++y)
        for (int x = 0; x < shown.getWidth(); ++x)
            coverage.push_back (1.0
                                - shown.getPixelAt (x, y).getBrightness()
                                      / std::max (0.01f, panel.getPixelAt (x, y).getBrightness()));
    return coverage;
}

double meanDifference (const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs (a[i] - b[i]);
    return sum / static_cast<double> (a.size());
}

double meanInk (const std::vector<double>& coverage)
{
    return meanDifference (coverage, std::vector<double> (coverage.size()));
}

// One of the two modules with its editor open in a host window.
class OpenEditor
{
public:
    virtual ~OpenEditor() = default;
    virtual void setDepthFromHost (float value) = 0;
    virtual void setSnapFromHost (float value) = 0;
    virtual float enableValue() = 0;
    virtual void idle() {}
    HWND editorWindow (double scale = 1.0) const { return findEditorWindow (host.handle(), scale); }
    std::string windowSizes() const { return quillfern::test::windowSizes (host.handle()); }

    // Runs the host's message loop for a while.
    void pump (int milliseconds)
    {
        pumpMessages (milliseconds, [this] { idle(); });
    }

protected:
    HostWindow host;
};

class Vst2Editor : public OpenEditor
{
public:
    Vst2Editor()
    {
        EXPECT_TRUE (module.loaded()) << module.error();
        module.start (48000.0f, 512);
        module.dispatch (effEditOpen, 0, 0, host.handle());
    }
    ~Vst2Editor() override { module.dispatch (effEditClose); }
    void setDepthFromHost (float value) override { module.fx().setParameter (&module.fx(), 1, value); }
    void setSnapFromHost (float value) override { module.fx().setParameter (&module.fx(), 2, value); }
    float enableValue() override { return module.fx().getParameter (&module.fx(), 0); }
    void idle() override { module.dispatch (effEditIdle); }

private:
    Vst2Module module { QUILLFERN_VST2_MODULE_FILE };
};

class Vst3Editor : public OpenEditor
{
public:
    Vst3Editor()
    {
        juce::String error;
        plugin = loadVst3 (QUILLFERN_VST3_BUNDLE, error);
        EXPECT_NE (plugin, nullptr) << error;
        plugin->prepareToPlay (48000.0, 512);
        editor.reset (plugin->createEditorIfNeeded());
        EXPECT_NE (editor, nullptr);
        // As hosts that know the display's resolution do, the host tells
        // the plug-in its scale (IPlugViewContentScaleSupport).
        editor->setScaleFactor (static_cast<float> (displayDpi()) / 96.0f);
        editor->setVisible (true);
        editor->addToDesktop (0, host.handle());
    }
    ~Vst3Editor() override
    {
        editor.reset();
        plugin->releaseResources();
    }
    // The host's audio keeps running: a change reaches the plug-in with the next block.
    void setDepthFromHost (float value) override { setFromHost (1, value); }
    void setSnapFromHost (float value) override { setFromHost (2, value); }
    float enableValue() override { return plugin->getParameters()[0]->getValue(); }

private:
    void setFromHost (int index, float value)
    {
        plugin->getParameters()[index]->setValue (value);
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

struct EditorCase
{
    const char* name;
    std::unique_ptr<OpenEditor> (*open)();
    friend void PrintTo (const EditorCase& c, std::ostream* out) { *out << c.name; }
};

class EditorOnScreen : public ::testing::TestWithParam<EditorCase>
{
};

TEST_P (EditorOnScreen, ShowsEveryChangeWithinATick)
{
    const auto background = picture ("background.png");
    const auto depthStrip = picture ("depthKnob.png"), snapStrip = picture ("snapKnob.png");
    const auto litLamp = picture ("bypassBtnOn.png");
    const auto depthPanel = background.getClippedImage (depthReadout),
               snapPanel = background.getClippedImage (snapReadout);

    // The window may take a moment to appear on a busy machine; from then on
    // each change must show within a tick (and a little slack for the screen).
    auto editor = GetParam().open();
    HWND window = nullptr;
    for (int waited = 0; window == nullptr && waited < 3000; waited += tickMs)
    {
        editor->pump (tickMs);
        window = editor->editorWindow();
    }
    ASSERT_NE (window, nullptr) << "no editor window of 643 x 403";
    editor->pump (3 * tickMs);

    // The default settings: Depth 0.3 and Snap 0.6 show frames 19 and 38.
    auto shown = captureScreen (window);
    EXPECT_EQ (closestFrame (depthStrip, shown.getClippedImage (depthKnob)), 19);
    EXPECT_EQ (closestFrame (snapStrip, shown.getClippedImage (snapKnob)), 38);
    EXPECT_LT (meanDifference (shown.getClippedImage (lamp), litLamp), 2.0);
    const auto thirty = inkCoverage (shown.getClippedImage (depthReadout), depthPanel);
    const auto sixty = inkCoverage (shown.getClippedImage (snapReadout), snapPanel);
    EXPECT_GT (meanInk (thirty), 0.05) << "no value text under Depth";
    keep (shown, "default");

    // The host sets Snap to 0.3: its knob and its text become those of Depth.
    editor->setSnapFromHost (0.3f);
    editor->pump (tickMs + 30);
    shown = captureScreen (window);
    EXPECT_EQ (closestFrame (snapStrip, shown.getClippedImage (snapKnob)), 19);
    // Texts compared by their ink: the same text under both knobs differs far
    // less than two texts do.
    const auto snapThirty = inkCoverage (shown.getClippedImage (snapReadout), snapPanel);
    const auto sameText = meanDifference (snapThirty, thirty), otherText = meanDifference (sixty, thirty);
    std::printf ("ink difference: \"30 %%\" under both knobs %.4f, \"60 %%\" against \"30 %%\" %.4f\n", sameText,
                 otherText);
    EXPECT_LT (sameText * 4, otherText) << "Snap's text is not \"30 %\"";
    keep (shown, "snap-0.3");

    // The host sets Depth to 0.9.
    editor->setDepthFromHost (0.9f);
    editor->pump (tickMs + 30);
    shown = captureScreen (window);
    EXPECT_EQ (closestFrame (depthStrip, shown.getClippedImage (depthKnob)), 57);
    EXPECT_GT (meanDifference (inkCoverage (shown.getClippedImage (depthReadout), depthPanel), thirty), sameText * 4)
        << "Depth's text still \"30 %\"";
    keep (shown, "depth-0.9");

    // A click on Enable switches the sound off and darkens the lamp.
    const auto at = MAKELPARAM (lamp.getCentreX(), lamp.getCentreY());
    PostMessageW (window, WM_MOUSEMOVE, 0, at);
    PostMessageW (window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW (window, WM_LBUTTONUP, 0, at);
    editor->pump (tickMs + 30);
    EXPECT_EQ (editor->enableValue(), 0.0f);
    shown = captureScreen (window);
    EXPECT_LT (meanDifference (shown.getClippedImage (lamp), background.getClippedImage (lamp)), 2.0)
        << "the lamp stays lit";
    keep (shown, "enable-off");
}

// Windows the calling thread makes from now on know the display's resolution,
// as a modern host's do; the thread's former setting comes back at the end.
class DpiAwareThread
{
public:
    DpiAwareThread()
    {
        if (auto* user32 = GetModuleHandleW (L"user32.dll"))
            set = reinterpret_cast<SetContext> (
                reinterpret_cast<void*> (GetProcAddress (user32, "SetThreadDpiAwarenessContext")));
        if (set != nullptr)
            previous = set (reinterpret_cast<HANDLE> (static_cast<INT_PTR> (-4))); // per monitor, version 2
    }
    ~DpiAwareThread()
    {
        if (set != nullptr && previous != nullptr)
            set (previous);
    }

private:
    using SetContext = HANDLE (WINAPI*) (HANDLE);
    SetContext set = nullptr;
    HANDLE previous = nullptr;
};

const EditorCase bothModules[] = {
    { "Vst2", []() -> std::unique_ptr<OpenEditor> { return std::make_unique<Vst2Editor>(); } },
    { "Vst3", []() -> std::unique_ptr<OpenEditor> { return std::make_unique<Vst3Editor>(); } },
};

INSTANTIATE_TEST_SUITE_P (BothModules, EditorOnScreen, ::testing::ValuesIn (bothModules),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// On a display at 192 dots per inch (this check's Wine prefix is set so) each
// module's editor opens at 1286 x 806 device pixels and, from its first tick,
// shows the 2x pictures themselves, not the 1x ones enlarged.
class EditorOnScreenAt192Dpi : public ::testing::TestWithParam<EditorCase>
{
};

TEST_P (EditorOnScreenAt192Dpi, ShowsThe2xPictures)
{
    const DpiAwareThread aware;
    ASSERT_EQ (displayScale(), 2) << "the display is not at 192 dots per inch";

    const auto depthStrip = picture ("depthKnob2x.png"), snapStrip = picture ("snapKnob2x.png");
    const auto litLamp = picture ("bypassBtnOn2x.png");
    auto editor = GetParam().open();
    HWND window = nullptr;
    for (int waited = 0; window == nullptr && waited < 3000; waited += tickMs)
    {
        editor->pump (tickMs);
        window = editor->editorWindow (2);
    }
    ASSERT_NE (window, nullptr) << "no editor window of 1286 x 806; the host's windows:" << editor->windowSizes();
    editor->pump (tickMs + 30);

    const auto shown = captureScreen (window, 2);
    keep (shown, "192dpi");
    const auto depthShown = shown.getClippedImage (depthKnob * 2);
    EXPECT_EQ (closestFrame (depthStrip, depthShown, 2 * knobSize), 19);
    EXPECT_EQ (closestFrame (snapStrip, shown.getClippedImage (snapKnob * 2), 2 * knobSize), 38);
    EXPECT_LT (meanDifference (shown.getClippedImage (lamp * 2), litLamp), 2.0);

    const auto sharp = depthStrip.getClippedImage ({ 0, 19 * 2 * knobSize, 2 * knobSize, 2 * knobSize });
    const auto soft = picture ("depthKnob.png")
                          .getClippedImage ({ 0, 19 * knobSize, knobSize, knobSize })
                          .rescaled (2 * knobSize, 2 * knobSize, juce::Graphics::lowResamplingQuality);
    const auto toSharp = meanDifference (depthShown, sharp), toSoft = meanDifference (depthShown, soft);
    std::printf ("Depth knob at 192 dpi: %.3f from the 2x frame, %.3f from the 1x frame enlarged\n", toSharp, toSoft);
    EXPECT_LT (toSharp, 0.5);
    EXPECT_LT (toSharp * 4.0, toSoft);
}

INSTANTIATE_TEST_SUITE_P (BothModules, EditorOnScreenAt192Dpi, ::testing::ValuesIn (bothModules),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// On a display at 144 dots per inch (150 %, which Windows picks by itself on
// many laptops) each editor opens at 965 x 605 device pixels, and every whole
// device pixel of its knobs and lamp is the 2x picture as an ideal display
// reduces it (the area-weighted mean of the 2x pixels it covers), within 2
// levels; nearest-neighbour sampling misses by tens along every edge.
class EditorOnScreenAt144Dpi : public ::testing::TestWithParam<EditorCase>
{
};

TEST_P (EditorOnScreenAt144Dpi, ShowsThe2xPicturesAreaResampled)
{
    const DpiAwareThread aware;
    ASSERT_EQ (displayDpi(), 144) << "the display is not at 144 dots per inch";
    constexpr double scale = 1.5;

    auto editor = GetParam().open();
    HWND window = nullptr;
    for (int waited = 0; window == nullptr && waited < 3000; waited += tickMs)
    {
        editor->pump (tickMs);
        window = editor->editorWindow (scale);
    }
    ASSERT_NE (window, nullptr) << "no editor window of 965 x 605; the host's windows:" << editor->windowSizes();
    editor->pump (tickMs + 30);
    const auto shown = captureScreen (window, scale);
    keep (shown, "144dpi");

    const auto frame = [] (const char* strip, int index) {
        return picture (strip).getClippedImage ({ 0, index * 2 * knobSize, 2 * knobSize, 2 * knobSize });
    };
    const struct
    {
        const char* what;
        juce::Rectangle<int> area;
        juce::Image twice;
    } areas[] = { { "Depth knob", depthKnob, frame ("depthKnob2x.png", 19) },
                  { "Snap knob", snapKnob, frame ("snapKnob2x.png", 38) },
                  { "lamp", lamp, picture ("bypassBtnOn2x.png") } };
    for (const auto& a : areas)
    {
        const auto ideal = idealAtScale (a.twice, a.area, scale);
        const auto at = ideal.devicePixels.getPosition();
        int worst = 0;
        for (int y = 0; y < ideal.devicePixels.getHeight(); ++y)
            for (int x = 0; x < ideal.devicePixels.getWidth(); ++x)
            {
                const auto p = shown.getPixelAt (at.x + x, at.y + y), q = ideal.picture.getPixelAt (x, y);
                worst = std::max ({ worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                    std::abs (p.getBlue() - q.getBlue()) });
            }
        EXPECT_LE (worst, 2) << a.what;
    }
}

INSTANTIATE_TEST_SUITE_P (BothModules, EditorOnScreenAt144Dpi, ::testing::ValuesIn (bothModules),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

} // namespace

namespace
{
// A host opens the VST3 editor in a window of its own and closes it, three
// times: the editor's window is the fixed size and goes away with the close.
TEST (Vst3Module, OpensAndClosesItsEditorInAHostWindow)
{
    juce::String error;
    const auto plugin = loadVst3 (QUILLFERN_VST3_BUNDLE, error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_TRUE (plugin->hasEditor());
    HostWindow host;
    for (int round = 0; round < 3; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), editorWidth);
        EXPECT_EQ (editor->getHeight(), editorHeight);
        editor->setVisible (true);
        editor->addToDesktop (0, host.handle());
        pumpMessages (200);
        EXPECT_NE (findEditorWindow (host.handle()), nullptr) << "round " << round;

        editor.reset();
        pumpMessages (50);
        EXPECT_EQ (GetWindow (host.handle(), GW_CHILD), nullptr) << "round " << round;
    }
}
} // namespace

namespace
{
// In a host that unmasks floating-point exceptions (_controlfp), each editor
// opens, follows the host through a sweep of values (out-of-range ones
// included), repaints and closes without a trap: at 96 dpi, and at 192 dpi
// from the 2x pictures (in the prefix of its own).
class EditorUnmaskedTraps : public ::testing::TestWithParam<EditorCase>
{
};

TEST_P (EditorUnmaskedTraps, OpensFollowsTheHostAndClosesWithoutATrap)
{
    quillfern::test::ScopedUnmaskedTraps traps (std::string ("opening the ") + GetParam().name + " editor");
    auto editor = GetParam().open();
    traps.now (std::string ("the ") + GetParam().name + " editor's first paint");
    editor->pump (300);
    for (const auto value : quillfern::test::automationSweep())
    {
        traps.now (std::string ("the host setting the ") + GetParam().name + " editor's knobs");
        editor->setDepthFromHost (value);
        editor->setSnapFromHost (1.0f - value);
        traps.now (std::string ("the ") + GetParam().name + " editor following the host");
        editor->pump (tickMs);
    }
    traps.now (std::string ("closing the ") + GetParam().name + " editor");
    editor->setDepthFromHost (0.5f);
    editor.reset();
}

INSTANTIATE_TEST_SUITE_P (BothModules, EditorUnmaskedTraps, ::testing::ValuesIn (bothModules),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

using EditorUnmaskedTrapsAt192Dpi = EditorUnmaskedTraps;
TEST_P (EditorUnmaskedTrapsAt192Dpi, OpensFollowsTheHostAndClosesWithoutATrap)
{
    const auto screen = GetDC (nullptr);
    const auto dpi = GetDeviceCaps (screen, LOGPIXELSX);
    ReleaseDC (nullptr, screen);
    ASSERT_EQ (dpi, 192);
    quillfern::test::ScopedUnmaskedTraps traps (std::string ("opening the ") + GetParam().name + " editor at 192 dpi");
    auto editor = GetParam().open();
    for (const auto value : quillfern::test::automationSweep())
    {
        editor->setDepthFromHost (value);
        editor->pump (tickMs);
    }
    editor.reset();
}

INSTANTIATE_TEST_SUITE_P (BothModules, EditorUnmaskedTrapsAt192Dpi, ::testing::ValuesIn (bothModules),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
