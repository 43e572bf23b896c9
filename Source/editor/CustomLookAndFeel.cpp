#include "editor/CustomLookAndFeel.h"
#include "engine/FloatingPointGuard.h"

#include "editor/EditorPictures.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace
{
// One frame of a knob's strip, chosen by the knob's position; the frame is as
// tall as the knob. A frame that would run past the end of the picture it is
// in becomes that picture's last whole frame, never a part of one. Heights
// and offsets are in editor pixels at either density.
void drawStripFrame (juce::Graphics& g, const KnobStrip& strip, int width, int height, float position,
                     const juce::Component& knob)
{
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    const auto frameIndex = knobFrameAt (position);
    const auto source = stripPictureFor (strip, frameIndex, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto* editor = knob.findParentComponentOfClass<juce::AudioProcessorEditor>();
    const PictureAtScale picture (
        g, source.resource, editor != nullptr ? editor->getLocalPoint (&knob, juce::Point<int>()) : juce::Point<int>());

    auto offset = (frameIndex - source.firstFrame) * height;
    if (offset > picture.getHeight() - height)
        offset = picture.getHeight() - height;

    picture.draw (g, 0, 0, width, height, 0, offset);
}
} // namespace

void CustomLookAndFeel_DepthSlider::drawRotarySlider (juce::Graphics& g, int, int, int width, int height,
                                                      float sliderPosProportional, float, float, juce::Slider& slider)
{
    const quillfern::ScopedFloatingPointGuard floatingPointGuard;
    drawStripFrame (g, quillfern::pictures::depthStrip(), width, height, sliderPosProportional, slider);
}

void CustomLookAndFeel_SnapSlider::drawRotarySlider (juce::Graphics& g, int, int, int width, int height,
                                                     float sliderPosProportional, float, float, juce::Slider& slider)
{
    const quillfern::ScopedFloatingPointGuard floatingPointGuard;
    drawStripFrame (g, quillfern::pictures::snapStrip(), width, height, sliderPosProportional, slider);
}

void CustomLookAndFeel_BypassBtn::drawTickBox (juce::Graphics&, juce::Component&, float, float, float, float, bool,
                                               bool, bool, bool)
{
}

void CustomLookAndFeel_NoticationBtn::drawImageButton (juce::Graphics& g, juce::Image*, int, int, int, int,
                                                       const juce::Colour&, float, juce::ImageButton&)
{
    const quillfern::ScopedFloatingPointGuard floatingPointGuard;
    g.setColour (juce::Colour (0xffff0000));
    g.fillEllipse (0.0f, 0.0f, 24.0f, 24.0f);

    juce::Path mark;
    mark.addRectangle (10.0f, 4.0f, 4.0f, 10.0f);
    mark.addRectangle (10.0f, 17.0f, 4.0f, 4.0f);
    g.setColour (juce::Colour (0xffffffff));
    g.fillPath (mark);
}
