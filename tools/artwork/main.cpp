// quillfern-artwork: draws the editor's four pictures and writes them as PNG
// files into a folder, each once at the panel's resolution and once at twice
// it ("2x" in the name) for high-density screens. The 2x knob strips are
// written in pieces of a few frames each ("depthKnob2x_00.png", ...).
// Usage: quillfern-artwork <output-folder> [<font-folder>]
#include "Canvas.h"
#include "Layout.h"
#include "Lettering.h"
#include "Panel.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <utility>
#include <vector>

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

// The densities written, in pixels per panel pixel, and the names' suffixes.
constexpr std::pair<int, const char*> densities[] = { { 1, "" }, { 2, "2x" } };

juce::File pictureFile (const juce::File& folder, const char* name, const char* suffix)
{
    return folder.getChildFile (juce::String (name) + suffix + ".png");
}

// The picture of area at every density, reduced from the same canvas.
void writePictures (const Canvas& canvas, juce::Rectangle<int> area, juce::Image::PixelFormat format,
                    const juce::File& folder, const char* name)
{
    for (const auto& [density, suffix] : densities)
        writePng (canvas.reduce (area, format, density), pictureFile (folder, name, suffix));
}

// Every frame of a knob's strip, each the knob's square cut from the panel
// with that knob's pointer at the frame's step and all else at rest. The
// pointers lie on top of everything, so the panel beneath them is drawn once,
// and each frame is drawn once for all densities.
void writeKnobStrips (const Panel& panel, const Canvas& body, juce::Rectangle<int> knob, bool isDepth,
                      const juce::File& folder, const char* name)
{
    // Every frame is opaque. The 2x strips, the largest pictures, carry no
    // alpha channel: a quarter less to decode while the user waits for the
    // editor to open at 200 %, and a quarter less memory once decoded.
    std::vector<juce::Image> strips;
    for (const auto& density : densities)
        strips.emplace_back (density.first == 1 ? juce::Image::ARGB : juce::Image::RGB, knob.getWidth() * density.first,
                             knob.getHeight() * layout::knobFrames * density.first, false, juce::SoftwareImageType());

    for (int step = 0; step < layout::knobFrames; ++step)
    {
        Canvas canvas = body.duplicate();
        panel.drawPointers (canvas, isDepth ? step : 0, isDepth ? 0 : step);
        for (size_t i = 0; i < strips.size(); ++i)
        {
            const int density = densities[i].first;
            juce::Graphics g (strips[i]);
            g.drawImageAt (canvas.reduce (knob, juce::Image::ARGB, density), 0, knob.getHeight() * density * step);
        }
    }
    writePng (strips[0], pictureFile (folder, name, densities[0].second));

    // The 2x strip in pieces of whole frames, top to bottom.
    const int pieceHeight = knob.getHeight() * 2 * layout::framesPerPiece2x;
    for (int piece = 0; piece * pieceHeight < strips[1].getHeight(); ++piece)
    {
        const auto top = piece * pieceHeight;
        const auto area =
            juce::Rectangle<int> (0, top, strips[1].getWidth(), std::min (pieceHeight, strips[1].getHeight() - top));
        writePng (strips[1].getClippedImage (area).createCopy(),
                  pictureFile (folder, name, juce::String::formatted ("2x_%02d", piece).toRawUTF8()));
    }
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
        writePictures (background, whole, juce::Image::RGB, folder, "background");

        writeKnobStrips (panel, body, layout::depthKnob, true, folder, "depthKnob");
        writeKnobStrips (panel, body, layout::snapKnob, false, folder, "snapKnob");

        Canvas lit (layout::panelWidth, layout::panelHeight);
        panel.draw (lit, { 0, 0, true });
        writePictures (lit, layout::enableButton, juce::Image::ARGB, folder, "bypassBtnOn");
    }
    catch (const std::exception& e)
    {
        std::cerr << "quillfern-artwork: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
