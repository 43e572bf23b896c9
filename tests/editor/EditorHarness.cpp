/*
 * Supplies what the editor tests share: a display to open windows on, pictures of components,
 * records of host and repaint traffic, and control of the message loop. The display is settled
 * during static initialisation, before main, by replacing the process if need be. The recorders
 * only collect while the message loop or direct calls drive the editor, so a test acts, runs the
 * loop, then reads the lists.
 */
#include "editor/EditorHarness.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// These programs open windows. Without a display they start again inside a
// virtual X server of their own, before the framework looks for one.
[[maybe_unused]] const bool hasDisplay = []
{
    const char* display = std::getenv ("DISPLAY");
    // The variable marks the second start, so a virtual server that gives no display cannot set
    // off an endless chain of restarts.
    if ((display != nullptr && *display != 0) || std::getenv ("QUILLFERN_UNDER_XVFB") != nullptr)
        return display != nullptr && *display != 0;

    // A static initialiser receives no argv; here the kernel gives the arguments, each ended by a
    // NUL.
    std::ifstream commandLine ("/proc/self/cmdline", std::ios::binary);
    const std::string all ((std::istreambuf_iterator<char> (commandLine)), std::istreambuf_iterator<char>());
    std::vector<std::string> words { "xvfb-run", "-a", "-s", "-screen 0 1280x900x24" };
    for (size_t start = 0; start < all.size();)
    {
        const auto end = all.find ('\0', start);
        words.push_back (all.substr (start, end - start));
        start = end == std::string::npos ? all.size() : end + 1;
    }
    char self[4096] = {};
    // Entry 4, after the four words for xvfb-run, is the program's own name; the full path
    // replaces it so the restart does not depend on how it was called.
    if (readlink ("/proc/self/exe", self, sizeof (self) - 1) > 0)
        words[4] = self;
    std::vector<char*> argv;
    // These pointers lead into the strings in words, which must stay unchanged until execvp.
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    setenv ("QUILLFERN_UNDER_XVFB", "1", 1);
    // Returns only on failure; the program then carries on without a display.
    execvp ("xvfb-run", argv.data());
    return false;
}();
} // namespace

namespace quillfern::test
{

// Drawn as a screen at that scale draws it: the framework's own snapshot
// rounds the image's size and stretches each axis to fit it, which at 150 %
// would paint at 1.5008 x 1.5012 instead.
juce::Image snapshot (juce::Component& component, float scale)
{
    // Rounded up so a partly covered last pixel is kept: 643 x 403 at 1.5 gives 965 x 605.
    juce::Image image (juce::Image::ARGB,
                       static_cast<int> (std::ceil (static_cast<float> (component.getWidth()) * scale)),
                       static_cast<int> (std::ceil (static_cast<float> (component.getHeight()) * scale)), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
    return image;
}

juce::Image stripFrame (const char* png, int pngSize, int frame)
{
    const auto strip = juce::ImageFileFormat::loadFrom (png, static_cast<size_t> (pngSize));
    // Frames are stacked downwards: frame 19 starts at row 19 x 193 = 3667.
    return strip.getClippedImage ({ 0, frame * 193, 193, 193 });
}

HostRecorder::HostRecorder (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
{
    processor.addListener (this);
}

HostRecorder::~HostRecorder()
{
    processor.removeListener (this);
}

void HostRecorder::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    events.push_back ({ Event::change, index, value });
}

void HostRecorder::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    events.push_back ({ Event::begin, index, 0.0f });
}

void HostRecorder::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    events.push_back ({ Event::end, index, 0.0f });
}

RepaintRecorder& RepaintRecorder::attachTo (juce::Component& component)
{
    auto* recorder = new RepaintRecorder (component);
    // The component takes ownership here, so the returned reference is valid only while this
    // recorder stays attached.
    component.setCachedComponentImage (recorder);
    return *recorder;
}

bool RepaintRecorder::invalidateAll()
{
    invalidated.add (owner.getLocalBounds());
    // True lets the repaint request carry on to the window as usual.
    return true;
}

bool RepaintRecorder::invalidate (const juce::Rectangle<int>& area)
{
    invalidated.add (area);
    return true;
}

juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> position, juce::Point<float> downPosition,
                          int clicks, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &target, &target, now, downPosition, now, clicks, dragged);
}

void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

std::unique_ptr<LoopbackHttpServer> newerVersionServer (int delayMs)
{
    // The delay is captured by value because the handler outlives this call.
    return std::make_unique<LoopbackHttpServer> (
        [delayMs] (const std::string&)
        {
            LoopbackHttpServer::Response response;
            response.status = 202;
            response.delayMs = delayMs;
            return response;
        });
}

bool runMessageLoopUntil (const std::function<bool()>& done, int milliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
    while (! done() && juce::Time::getMillisecondCounter() < deadline)
        runMessageLoop (5);
    // Asked once more, so a condition met during the last slice still counts after the deadline.
    return done();
}

} // namespace quillfern::test
