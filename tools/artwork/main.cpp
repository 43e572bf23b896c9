// quillfern-artwork: draws the editor's four pictures and writes them as PNG
// files into a folder. Usage: quillfern-artwork <output-folder> [<font-folder>]
#include "Canvas.h"
#include "Layout.h"
#include "Lettering.h"
#include "Panel.h"

#include <iostream>
#include <stdexcept>

namespace
{
    using namespace quillfern::artwork;

    void writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (out.failedToOpen() || ! juce::PNGImageFormat().writeImageToStream (image, out))
            throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
    }

    // Every frame of a knob's strip, each the knob's square cut from the panel
    // with that knob's pointer at the frame's step and all else at rest. The
    // pointers lie on top of everything, so the panel beneath them is drawn once.
    juce::Image knobStrip (const Panel& panel, const Canvas& body, juce::Rectangle<int> knob, bool isDepth)
    {
        juce::Image strip (juce::Image::ARGB, knob.getWidth(), knob.getHeight() * layout::knobFrames, false,
                           juce::SoftwareImageType());
        juce::Graphics g (strip);
        for (int step = 0; step < layout::knobFrames; ++step)
        {
            Canvas canvas = body.duplicate();
            panel.drawPointers (canvas, isDepth ? step : 0, isDepth ? 0 : step);
            g.drawImageAt (canvas.reduce (knob, juce::Image::ARGB), 0, knob.getHeight() * step);
        }
        return strip;
    }
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::cerr << "usage: quillfern-artwork <output-folder> [<font-folder>]\n";
        return 2;
    }

    try
    {
        const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
        if (! folder.createDirectory())
            throw std::runtime_error ("cannot create " + folder.getFullPathName().toStdString());
        const Lettering lettering (juce::File (argc == 3 ? argv[2] : Lettering::defaultFolder));
        const Panel panel (lettering);
        const juce::Rectangle<int> whole (0, 0, layout::panelWidth, layout::panelHeight);

        Canvas body (layout::panelWidth, layout::panelHeight);
        panel.drawBody (body, false);

        Canvas background = body.duplicate();
        panel.drawPointers (background, 0, 0);
        writePng (background.reduce (whole, juce::Image::RGB), folder.getChildFile ("background.png"));

        writePng (knobStrip (panel, body, layout::depthKnob, true), folder.getChildFile ("depthKnob.png"));
        writePng (knobStrip (panel, body, layout::snapKnob, false), folder.getChildFile ("snapKnob.png"));

        Canvas lit (layout::panelWidth, layout::panelHeight);
        panel.draw (lit, { 0, 0, true });
        writePng (lit.reduce (layout::enableButton, juce::Image::ARGB), folder.getChildFile ("bypassBtnOn.png"));
    }
    catch (const std::exception& e)
    {
        std::cerr << "quillfern-artwork: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
