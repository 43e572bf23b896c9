// The editor at its default settings, drawn off screen after its first poll,
// and compared with a screenshot of a real host showing it.
//
//   quillfern-editor-snapshot write OUT.png [SCALE]
//   quillfern-editor-snapshot find SCREENSHOT.png [CROP.png [SCALE]]
//
// "write" also makes the README's picture of the window at 200 %
// (`write docs/editor-2x.png 2`): a screen at that scale draws it so.
//
// "find" looks for the editor's exact top-left corner in the screenshot,
// prints where it is and how far its pixels differ, optionally writes the
// host's window area around it, and fails unless the difference is zero.
#include "editor/QuillfernAudioProcessorEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
juce::Image editorAtDefaults (float scale = 1.0f)
{
    QuillfernAudioProcessor processor;
    QuillfernAudioProcessorEditor editor (processor);
    editor.timerCallback();
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, scale).convertedToFormat (juce::Image::RGB);
}

int difference (const juce::Image& screen, juce::Point<int> at, const juce::Image& editor)
{
    int worst = 0;
    for (int y = 0; y < editor.getHeight(); ++y)
        for (int x = 0; x < editor.getWidth(); ++x)
        {
            const auto a = screen.getPixelAt (at.x + x, at.y + y);
            const auto b = editor.getPixelAt (x, y);
            worst = std::max ({ worst, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                std::abs (a.getBlue() - b.getBlue()) });
        }
    return worst;
}

// Candidates are places whose first row starts like the editor's.
bool rowMatches (const juce::Image& screen, int sx, int sy, const juce::Image& editor)
{
    for (int x = 0; x < 32; ++x)
        if (screen.getPixelAt (sx + x, sy) != editor.getPixelAt (x, 0))
            return false;
    return true;
}

int find (const juce::File& screenshot, const juce::File& crop, float scale)
{
    const auto screen = juce::ImageFileFormat::loadFrom (screenshot).convertedToFormat (juce::Image::RGB);
    const auto editor = editorAtDefaults (scale);
    if (! screen.isValid())
    {
        std::cerr << "cannot read " << screenshot.getFullPathName() << "\n";
        return 2;
    }

    for (int y = 0; y + editor.getHeight() <= screen.getHeight(); ++y)
        for (int x = 0; x + editor.getWidth() <= screen.getWidth(); ++x)
            if (rowMatches (screen, x, y, editor))
            {
                const auto worst = difference (screen, { x, y }, editor);
                std::cout << "editor found at " << x << "," << y << ", largest difference " << worst << "\n";
                if (crop != juce::File())
                {
                    const auto area = juce::Rectangle<int> (x, y, editor.getWidth(), editor.getHeight())
                                          .withTop (0)
                                          .getIntersection (screen.getBounds());
                    crop.deleteFile();
                    juce::FileOutputStream out (crop);
                    juce::PNGImageFormat().writeImageToStream (screen.getClippedImage (area), out);
                }
                return worst == 0 ? 0 : 1;
            }

    std::cout << "editor not found in " << screenshot.getFullPathName() << "\n";
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const juce::StringArray args (argv + 1, argc - 1);

    const auto scale = args.size() == 3 ? args[2].getFloatValue() : 1.0f;
    if ((args.size() == 2 || args.size() == 3) && args[0] == "write" && scale >= 1.0f && scale <= 4.0f)
    {
        const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));
        out.deleteFile();
        juce::FileOutputStream stream (out);
        return juce::PNGImageFormat().writeImageToStream (editorAtDefaults (scale), stream) ? 0 : 1;
    }

    const auto findScale = args.size() == 4 ? args[3].getFloatValue() : 1.0f;
    if (args.size() >= 2 && args.size() <= 4 && args[0] == "find" && findScale >= 1.0f && findScale <= 4.0f)
        return find (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]),
                     args.size() >= 3 ? juce::File::getCurrentWorkingDirectory().getChildFile (args[2]) : juce::File(),
                     findScale);

    std::cerr << "usage: quillfern-editor-snapshot write OUT.png [SCALE 1-4] | find SCREENSHOT.png [CROP.png [SCALE 1-4]]\n";
    return 2;
}
