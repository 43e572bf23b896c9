#pragma once

#include "BinaryData.h"
#include "editor/PictureAtScale.h"

// The editor's pictures, each at both densities.
namespace quillfern::pictures
{
inline PictureResource background()
{
    return { BinaryData::background_png, BinaryData::background_pngSize, BinaryData::background2x_png,
             BinaryData::background2x_pngSize };
}

inline PictureResource litButton()
{
    return { BinaryData::bypassBtnOn_png, BinaryData::bypassBtnOn_pngSize, BinaryData::bypassBtnOn2x_png,
             BinaryData::bypassBtnOn2x_pngSize };
}

inline PictureResource depthStrip()
{
    return { BinaryData::depthKnob_png, BinaryData::depthKnob_pngSize, BinaryData::depthKnob2x_png,
             BinaryData::depthKnob2x_pngSize };
}

inline PictureResource snapStrip()
{
    return { BinaryData::snapKnob_png, BinaryData::snapKnob_pngSize, BinaryData::snapKnob2x_png,
             BinaryData::snapKnob2x_pngSize };
}
} // namespace quillfern::pictures

namespace quillfern::pictures
{
// Every picture a paint at `scale` draws from, decoded side by side where the
// image cache lacks it: at 2x the two knob strips are most of the work of
// opening the editor, and one after the other they make the user wait.
void decodeTogether (float scale);
} // namespace quillfern::pictures
