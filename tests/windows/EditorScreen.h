#pragma once

// The editor as a host's window shows it on a Windows screen (under Wine):
// its size at a display scale, the host window it opens in, the windows inside
// that, what the screen shows of it, and the committed pictures to compare.

#include "support/StripPieces.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace quillfern::test
{

inline constexpr int editorWidth = 643, editorHeight = 403, knobSize = 193;
inline const juce::Rectangle<int> depthKnob { 76, 114, knobSize, knobSize }, snapKnob { 373, 114, knobSize, knobSize };
inline const juce::Rectangle<int> lamp { 50, 28, 47, 47 };

inline juce::Image picture (const char* name)
{
    return committedPicture (juce::File (QUILLFERN_RESOURCES_DIR), name)
        .convertedToFormat (juce::Image::RGB);
}

// Mean difference per channel (0 to 255) between two pictures of one size.
inline double meanDifference (const juce::Image& a, const juce::Image& b)
{
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                   + std::abs (p.getBlue() - q.getBlue());
        }
    return sum / (3.0 * a.getWidth() * a.getHeight());
}

// The frame of a 65-frame strip that `shown` is closest to.
inline int closestFrame (const juce::Image& strip, const juce::Image& shown, int frameSize = knobSize)
{
    int best = -1;
    double bestDifference = 1e9;
    for (int frame = 0; frame * frameSize < strip.getHeight(); ++frame)
    {
        const auto d = meanDifference (strip.getClippedImage ({ 0, frame * frameSize, frameSize, frameSize }), shown);
        if (d < bestDifference)
            bestDifference = d, best = frame;
    }
    return best;
}

// The display's dots per inch, as the calling thread sees it.
inline int displayDpi()
{
    HDC screen = GetDC (nullptr);
    const int dpi = GetDeviceCaps (screen, LOGPIXELSX);
    ReleaseDC (nullptr, screen);
    return dpi;
}

// Device pixels per 96 dots per inch, in whole steps (for the host window).
inline int displayScale()
{
    return std::max (1, (displayDpi() + 95) / 96);
}

// The editor's size in device pixels at a display scale: whole pixels, every
// partly covered one included (965 x 605 at 150 %).
inline juce::Rectangle<int> editorSizeAt (double scale)
{
    return { 0, 0, static_cast<int> (std::ceil (editorWidth * scale - 1.0e-9)),
             static_cast<int> (std::ceil (editorHeight * scale - 1.0e-9)) };
}

// A host's window, with room for the editor at the display's scale (or at
// the scale the host gives the editor: `roomFor`).
class HostWindow
{
public:
    explicit HostWindow (int roomFor = displayScale())
        : window (CreateWindowExW (0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE, 0, 0, 800 * roomFor, 600 * roomFor,
                                   nullptr, nullptr, GetModuleHandleW (nullptr), nullptr))
    {
    }
    ~HostWindow() { DestroyWindow (window); }
    HWND handle() const { return window; }

private:
    HWND window;
};

// Every window inside the host's, each before those inside it, with its client size.
struct ChildWindow
{
    HWND handle;
    int width, height;
};

inline std::vector<ChildWindow> childWindowsOf (HWND host)
{
    std::vector<ChildWindow> children;
    EnumChildWindows (
        host,
        [] (HWND child, LPARAM data) -> BOOL
        {
            RECT r {};
            GetClientRect (child, &r);
            reinterpret_cast<std::vector<ChildWindow>*> (data)->push_back (
                { child, r.right - r.left, r.bottom - r.top });
            return TRUE;
        },
        reinterpret_cast<LPARAM> (&children));
    return children;
}

// The editor's window: the innermost window of the editor's size, in device
// pixels on a display at `scale` times 96 dots per inch.
inline HWND findEditorWindow (HWND host, double scale = 1.0)
{
    const auto size = editorSizeAt (scale);
    HWND found = nullptr;
    for (const auto& child : childWindowsOf (host))
        if (child.width == size.getWidth() && child.height == size.getHeight())
            found = child.handle;
    return found;
}

// The client sizes of the host's windows, for a failure message.
inline std::string windowSizes (HWND host)
{
    std::string sizes;
    for (const auto& child : childWindowsOf (host))
        sizes += " " + std::to_string (child.width) + "x" + std::to_string (child.height);
    return sizes.empty() ? " none" : sizes;
}

// What the screen shows of the editor's window, in device pixels.
inline juce::Image captureScreen (HWND editor, double scale = 1.0)
{
    const int width = editorSizeAt (scale).getWidth(), height = editorSizeAt (scale).getHeight();
    POINT origin {};
    ClientToScreen (editor, &origin);
    HDC screen = GetDC (nullptr);
    HDC memory = CreateCompatibleDC (screen);
    BITMAPINFO info {};
    info.bmiHeader = { sizeof (BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0 };
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection (screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* previous = SelectObject (memory, bitmap);
    BitBlt (memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    GdiFlush();

    juce::Image image (juce::Image::RGB, width, height, false);
    const auto* pixels = static_cast<const uint8_t*> (bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto* p = pixels + (y * width + x) * 4;
            image.setPixelAt (x, y, juce::Colour (p[2], p[1], p[0]));
        }
    SelectObject (memory, previous);
    DeleteObject (bitmap);
    DeleteDC (memory);
    ReleaseDC (nullptr, screen);
    return image;
}

// Keeps what the screen showed, for a person to look at.
inline void keep (const juce::Image& shown, const char* step)
{
    const auto name = juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name())
                          .fromLastOccurrenceOf ("/", false, false);
    const auto file =
        juce::File (QUILLFERN_CAPTURES_DIR).getChildFile ("editor-" + name.toLowerCase() + "-" + step + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (shown, out);
}

} // namespace quillfern::test
