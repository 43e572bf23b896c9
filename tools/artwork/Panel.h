// The whole front panel as one drawing: the background is the panel with both
// knobs at their minimum and the lamp off; every knob frame and the lit button
// are pieces cut from the same drawing in another state.
#pragma once

#include "Canvas.h"
#include "Lettering.h"

namespace quillfern::artwork
{
struct PanelState
{
    int depthStep = 0, snapStep = 0; // pointer positions, 0 ... 64
    bool lit = false;                // the enable lamp
};

class Panel
{
public:
    explicit Panel (const Lettering& lettering);

    // The complete panel in the given state.
    void draw (Canvas& canvas, PanelState state) const;

    // The two halves of draw: everything but the pointers, which depends
    // only on the lamp, and then the pointers, which lie on top of it.
    void drawBody (Canvas& canvas, bool lit) const;
    void drawPointers (Canvas& canvas, int depthStep, int snapStep) const;

private:
    void drawBox (Canvas& canvas) const;
    void drawPrinting (Canvas& canvas) const;
    void drawScale (juce::Graphics& g, juce::Point<float> centre) const;
    void drawScrew (Canvas& canvas, juce::Point<float> centre, float slotAngle) const;
    void drawButton (Canvas& canvas, bool lit) const;
    void drawKnob (Canvas& canvas, juce::Point<float> centre) const;

    const Lettering& lettering;
};
} // namespace quillfern::artwork
