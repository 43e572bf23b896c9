#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace quillfern::test
{
// The 2x knob strips are committed and compiled in as pieces of whole frames
// ("depthKnob2x_00.png", ...). Stacked top to bottom, the pieces `load` gives
// for 0, 1, 2 ... until it gives an invalid image are the strip; an invalid
// image when there is no first piece.
juce::Image stackedPieces (const std::function<juce::Image (int piece)>& load);

// The committed picture `name` in `folder`; for a 2x knob strip
// ("depthKnob2x.png"), its pieces stacked.
juce::Image committedPicture (const juce::File& folder, const juce::String& name);
} // namespace quillfern::test
