// Where things are on the 643 x 403 panel. The first block is fixed by the
// editor, which draws the pictures and its value texts at these places; the
// second is the box's own design.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillfern::artwork::layout
{
constexpr int panelWidth = 643, panelHeight = 403;
const juce::Rectangle<int> enableButton { 50, 28, 47, 47 };
const juce::Rectangle<int> depthKnob { 76, 114, 193, 193 };
const juce::Rectangle<int> snapKnob { 373, 114, 193, 193 };
const juce::Rectangle<int> productName { 403, 24, 198, 49 };
const juce::Rectangle<int> badgeCorner { 403, 24, 24, 24 };
constexpr int knobFrames = 65;
// The 2x strips are written in pieces of this many frames, so that the first
// paint at 200 % decodes the frames the knobs show, not all 65 of them.
constexpr int framesPerPiece2x = 5;
constexpr float degreesPerFrame = 300.0f / 64.0f;

// The box: walnut cheeks either side of a face whose top is a coloured strip.
const juce::Rectangle<float> box { 8.0f, 7.0f, 627.0f, 389.0f };
const juce::Rectangle<float> leftCheek { 8.0f, 7.0f, 30.0f, 389.0f };
const juce::Rectangle<float> rightCheek { 605.0f, 7.0f, 30.0f, 389.0f };
const juce::Rectangle<float> face { 38.0f, 11.0f, 567.0f, 381.0f };
constexpr float stripBottom = 88.0f;

// The enable button's parts inside its square.
const juce::Rectangle<float> buttonBezel { 52.0f, 30.0f, 43.0f, 43.0f };
const juce::Rectangle<float> buttonFace { 58.0f, 36.0f, 31.0f, 31.0f };

// Knob radii, from the printed scale inward.
constexpr float scaleNumeralRadius = 88.0f, scaleOuterRadius = 79.0f, scaleInnerRadius = 70.0f;
constexpr float skirtRadius = 63.0f, capRadius = 49.0f;
constexpr float pointerInner = 12.0f, pointerOuter = 43.0f;

inline juce::Point<float> knobCentre (juce::Rectangle<int> knob)
{
    return knob.toFloat().getCentre();
}
} // namespace quillfern::artwork::layout
