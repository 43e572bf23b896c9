// The editor through the format's GUI extension, as a Linux CLAP host embeds
// it: in an X11 window of the host's on a virtual display of this program's
// own, at the host's scale (1 and 2). The window on the screen must be the
// off-screen editor to the pixel (the comparison the editor checks in other
// hosts make), follow the host's changes within a tick of the editor's poll
// (the committed pictures at their places), and hide, show and go away when
// the host says so; an instance with its editor open is taken out of a
// running host in the format's order.
#include "clap/ClapAudioThread.h"
#include "clap/ClapEditorUnderTraps.h"
#include "clap/ClapFixture.h"
#include "support/PictureDifference.h"
#include "support/StripPieces.h"
#include "support/TestSignal.h"
#include "support/UnmaskedTraps.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
using namespace quillfern::test;

constexpr int editorWidth = 643, editorHeight = 403, knobSize = 193, tickMs = 50;
const juce::Rectangle<int> depthKnob { 76, 114, knobSize, knobSize }, snapKnob { 373, 114, knobSize, knobSize };
const juce::Rectangle<int> lamp { 50, 28, 47, 47 };

// This program's own X server, started by the first test that needs one and
// ended by the kernel with the program. Xvfb takes a display number only
// while it is free (its lock file) and says so once it listens (-displayfd);
// a number that a test running beside this one took first sends it to the
// next. Not from 0: programs without DISPLAY fall back to :0.
class VirtualDisplay
{
public:
    static const std::string& name()
    {
        static const VirtualDisplay display;
        return display.displayName;
    }

private:
    std::string displayName;

    VirtualDisplay()
    {
        for (int number = 100 + getpid() % 400, attempt = 0; attempt < 20 && displayName.empty(); ++attempt, ++number)
            start (number);
        if (! displayName.empty())
            setenv ("DISPLAY", displayName.c_str(), 1);
    }

    void start (int number)
    {
        int ready[2];
        if (pipe (ready) != 0)
            return;
        const auto display = ":" + std::to_string (number), readyFd = std::to_string (ready[1]);
        const char* const argv[] = { QUILLFERN_XVFB, display.c_str(), "-displayfd", readyFd.c_str(), "-screen", "0",
                                     "1600x1000x24", "-nolisten",     "tcp",        nullptr };
        const auto parent = getpid();
        const auto server = fork();
        if (server == 0)
        {
            prctl (PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit (1);
            close (ready[0]);
            const int quiet = open ("/dev/null", O_WRONLY);
            dup2 (quiet, 1);
            dup2 (quiet, 2);
            execv (argv[0], const_cast<char* const*> (argv));
            _exit (127);
        }
        close (ready[1]);
        std::string said;
        pollfd wait { ready[0], POLLIN, 0 };
        char c = 0;
        while (server > 0 && poll (&wait, 1, 10000) == 1 && read (ready[0], &c, 1) == 1 && c != '\n')
            said += c;
        close (ready[0]);
        if (said == std::to_string (number))
            displayName = display;
        else if (server > 0)
        {
            kill (server, SIGTERM);
            waitpid (server, nullptr, 0);
        }
    }
};

// Starts the display before the fixture's members make an instance, whose
// framework reads DISPLAY once.
struct OnVirtualDisplay
{
    OnVirtualDisplay() { EXPECT_FALSE (VirtualDisplay::name().empty()) << "Xvfb did not start"; }
};

// A host's window on that display, with what is inside it as the screen shows it.
class HostWindow
{
public:
    HostWindow() : display (XOpenDisplay (VirtualDisplay::name().c_str()))
    {
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1400, 900, 0, 0, 0x203040);
        XMapWindow (display, window);
        XSync (display, False);
    }
    ~HostWindow()
    {
        if (display == nullptr)
            return;
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }
    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    bool open() const noexcept { return display != nullptr; }
    clap_window_t parent() const
    {
        clap_window_t w {};
        w.api = CLAP_WINDOW_API_X11;
        w.x11 = window;
        return w;
    }

    // The plug-in's windows in ours: each one's size and whether it is on the screen.
    std::vector<std::string> children() const
    {
        XSync (display, False);
        Window root = 0, parentWindow = 0, *list = nullptr;
        unsigned count = 0;
        std::vector<std::string> found;
        if (XQueryTree (display, window, &root, &parentWindow, &list, &count) == 0)
            return found;
        for (unsigned i = 0; i < count; ++i)
        {
            XWindowAttributes a {};
            if (XGetWindowAttributes (display, list[i], &a) != 0)
                found.push_back (std::to_string (a.x) + "," + std::to_string (a.y) + " " + std::to_string (a.width)
                                 + "x" + std::to_string (a.height)
                                 + (a.map_state == IsViewable ? " shown" : " hidden"));
        }
        XFree (list);
        return found;
    }

    // What the screen shows of our window's top-left `width` x `height`.
    juce::Image capture (int width, int height) const
    {
        XSync (display, False);
        auto* shot = XGetImage (display, DefaultRootWindow (display), 0, 0, static_cast<unsigned> (width),
                                static_cast<unsigned> (height), AllPlanes, ZPixmap);
        juce::Image image (juce::Image::RGB, width, height, false);
        if (shot == nullptr)
            return image;
        const auto channel = [] (unsigned long pixel, unsigned long mask)
        { return static_cast<juce::uint8> ((pixel & mask) >> __builtin_ctzl (mask)); };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto p = XGetPixel (shot, x, y);
                image.setPixelAt (x, y,
                                  juce::Colour (channel (p, shot->red_mask), channel (p, shot->green_mask),
                                                channel (p, shot->blue_mask)));
            }
        XDestroyImage (shot);
        return image;
    }

private:
    ::Display* display = nullptr;
    Window window = 0;
};

juce::Image picture (const char* name)
{
    return committedPicture (juce::File (QUILLFERN_RESOURCES_DIR), name);
}

// Frame `index` of a committed knob strip at a scale (1 or 2).
juce::Image knobFrame (const char* strip, int index, int scale)
{
    const auto size = knobSize * scale;
    return picture ((juce::String (strip) + (scale == 2 ? "2x.png" : ".png")).toRawUTF8())
        .getClippedImage ({ 0, index * size, size, size });
}

// Keeps what the screen showed, for a person to look at; returns the file.
juce::File keep (const juce::Image& shown, const juce::String& step)
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto name = (juce::String (test->test_suite_name()) + "-" + test->name() + "-" + step)
                          .replaceCharacters ("/", "-")
                          .toLowerCase();
    const auto file = juce::File (QUILLFERN_CLAP_CAPTURES_DIR).getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (shown, out);
    return file;
}

// What the editor checks in other hosts say of a screenshot: where the
// off-screen editor at the default settings is in it, drawn at `scale`, and
// the largest difference from it.
std::string offScreenEditorFoundIn (const juce::File& screenshot, int scale)
{
    const auto command = std::string ("'") + QUILLFERN_EDITOR_SNAPSHOT + "' find '"
                         + screenshot.getFullPathName().toStdString() + "' '"
                         + screenshot.withFileExtension ("crop.png").getFullPathName().toStdString() + "' "
                         + std::to_string (scale) + " 2>&1";
    std::string said;
    if (auto* tool = popen (command.c_str(), "r"))
    {
        char line[512];
        while (fgets (line, sizeof (line), tool) != nullptr)
            said += line;
        said += "(status " + std::to_string (pclose (tool)) + ")";
    }
    return said;
}

class ClapEditor : public OnVirtualDisplay, public ClapFixture
{
protected:
    const clap_plugin_gui_t* gui = plugin->extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    const clap_plugin_t& p = plugin->get();

    // The host's loop: the plug-in's timers, which also dispatch its window events.
    void pump (int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        do
        {
            host.runTimers (p);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        } while (std::chrono::steady_clock::now() < end);
    }

    bool pumpUntil (const std::function<bool()>& done, int milliseconds = 5000)
    {
        for (int waited = 0; ! done() && waited < milliseconds; waited += 10)
            pump (10);
        return done();
    }

    // Creates the editor at `scale` and shows it in `window`, as hosts do.
    void open (const HostWindow& window, int scale)
    {
        ASSERT_TRUE (window.open());
        ASSERT_NE (gui, nullptr);
        ASSERT_TRUE (gui->create (&p, CLAP_WINDOW_API_X11, false));
        EXPECT_TRUE (gui->set_scale (&p, scale));
        const auto parent = window.parent();
        ASSERT_TRUE (gui->set_parent (&p, &parent));
        ASSERT_TRUE (gui->show (&p));
        const auto shown = shownAt (scale);
        ASSERT_TRUE (pumpUntil ([&] { return window.children() == std::vector<std::string> { shown }; }))
            << "the host's window holds:" << ::testing::PrintToString (window.children());
    }

    // Whether the screen shows both knobs at these frames of the strips of `scale`.
    static bool showsKnobs (const HostWindow& window, int scale, int depthFrame, int snapFrame)
    {
        const auto shown = window.capture (editorWidth * scale, editorHeight * scale);
        return maxDifference (shown, depthKnob * scale, knobFrame ("depthKnob", depthFrame, scale)) == 0
               && maxDifference (shown, snapKnob * scale, knobFrame ("snapKnob", snapFrame, scale)) == 0;
    }

    // The editor's window in the host's as children() names it.
    static std::string shownAt (int scale) { return sizeAt (scale) + " shown"; }
    static std::string hiddenAt (int scale) { return sizeAt (scale) + " hidden"; }
    static std::string sizeAt (int scale)
    {
        return "0,0 " + std::to_string (editorWidth * scale) + "x" + std::to_string (editorHeight * scale);
    }
};

class ClapEditorAtScale : public ClapEditor, public ::testing::WithParamInterface<int>
{
};

TEST_P (ClapEditorAtScale, ShowsTheEditorsPixelsAndFollowsTheHost)
{
    const int scale = GetParam();
    ASSERT_NE (gui, nullptr);
    EXPECT_TRUE (gui->is_api_supported (&p, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->is_api_supported (&p, CLAP_WINDOW_API_X11, true)); // no floating window of its own
    EXPECT_FALSE (gui->is_api_supported (&p, CLAP_WINDOW_API_WAYLAND, false));

    // The fixed size at the host's scale; resizing refused, and a host that
    // tries anyway is told so.
    ASSERT_TRUE (gui->create (&p, CLAP_WINDOW_API_X11, false));
    EXPECT_TRUE (gui->set_scale (&p, scale));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (&p, &width, &height));
    EXPECT_EQ (width, static_cast<uint32_t> (editorWidth * scale));
    EXPECT_EQ (height, static_cast<uint32_t> (editorHeight * scale));
    EXPECT_FALSE (gui->can_resize (&p));
    uint32_t w = 800, h = 500;
    EXPECT_FALSE (gui->adjust_size (&p, &w, &h));
    EXPECT_FALSE (gui->set_size (&p, 800, 500));
    EXPECT_EQ (host.takeMisbehaviour(),
               std::vector<std::string> { "clap_plugin_gui.set_size() was called but the gui is not resizable" });
    ASSERT_TRUE (gui->get_size (&p, &width, &height));
    EXPECT_EQ (width, static_cast<uint32_t> (editorWidth * scale));
    gui->destroy (&p);

    // In the host's window: once it has painted after its first poll (a
    // busy machine may take a while), the editor at the defaults, every pixel
    // as drawn off screen at that scale.
    HostWindow window;
    open (window, scale);
    EXPECT_TRUE (pumpUntil ([&] { return showsKnobs (window, scale, 19, 38); }));
    pump (tickMs);
    const auto atDefaults = keep (window.capture (editorWidth * scale, editorHeight * scale), "defaults");
    EXPECT_EQ (offScreenEditorFoundIn (atDefaults, scale), "editor found at 0,0, largest difference 0\n(status 0)");

    // The host's changes show within a tick: the knobs' frames for Depth 0.9
    // and Snap 0.3, the lamp dark; the pictures of the host's scale.
    const auto ids = plugin->parameterIds();
    plugin->flushParameters ({ { 0, ids[1], 0.9 }, { 0, ids[2], 0.3 }, { 0, ids[0], 0.0 } });
    pump (tickMs + 30);
    const auto changed = window.capture (editorWidth * scale, editorHeight * scale);
    keep (changed, "host-changes");
    EXPECT_EQ (maxDifference (changed, depthKnob * scale, knobFrame ("depthKnob", 57, scale)), 0);
    EXPECT_EQ (maxDifference (changed, snapKnob * scale, knobFrame ("snapKnob", 19, scale)), 0);
    const auto background = picture (scale == 2 ? "background2x.png" : "background.png");
    EXPECT_EQ (maxDifference (changed, lamp * scale, background.getClippedImage (lamp * scale)), 0);

    // Hidden and shown again by the host, at once (the requests reach the
    // display before the calls return); destroyed, it leaves the host's
    // window empty.
    EXPECT_TRUE (gui->hide (&p));
    EXPECT_EQ (window.children(), std::vector<std::string> { hiddenAt (scale) });
    EXPECT_TRUE (gui->show (&p));
    EXPECT_EQ (window.children(), std::vector<std::string> { shownAt (scale) });
    gui->destroy (&p);
    pump (tickMs);
    EXPECT_EQ (window.children(), std::vector<std::string>());
}

// In a host that unmasks invalid operations, divisions by zero and overflows,
// the editor opens at the host's scale, paints, follows the host through every
// setting and a sweep of values (out-of-range ones included) and goes away
// while the host changes a parameter, without a trap (which ends this program,
// naming the step), and leaves the host's modes as they were.
TEST_P (ClapEditorAtScale, OpensPaintsFollowsTheHostAndClosesWithTrapsUnmasked)
{
    const int scale = GetParam();
    ASSERT_EQ (plugin->parameterIds().size(), 3u);
    HostWindow window;
    {
        ScopedUnmaskedTraps traps ("opening the CLAP editor at scale " + std::to_string (scale));
        open (window, scale);
        traps.now ("the CLAP editor's first paint");
        EXPECT_TRUE (pumpUntil ([&] { return showsKnobs (window, scale, 19, 38); }));

        followTheHostUnderTraps (*plugin, traps, [this] (int ms) { pump (ms); }, tickMs);
        EXPECT_TRUE (pumpUntil ([&] { return showsKnobs (window, scale, 57, 19); }));

        closeTheEditorUnderTraps (*plugin, *gui, traps, [this] (int ms) { pump (ms); }, tickMs);
    }
    EXPECT_EQ (window.children(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P (HostScales, ClapEditorAtScale, ::testing::Values (1, 2),
                          [] (const auto& scale) { return "Scale" + std::to_string (scale.param); });

// A host closes the project while the instance plays with its editor open
// and follows the host's automation: it hides and destroys the editor, stops
// processing on the audio thread (which runs on) and deactivates and
// destroys the instance on the main thread. Nothing is reported either way.
TEST_F (ClapEditor, AnInstanceWithItsEditorOpenIsTakenOutOfARunningHost)
{
    HostWindow window;
    open (window, 1);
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
    EXPECT_EQ (window.children(), std::vector<std::string>());
}

} // namespace
