#pragma once

#include "BinaryData.h"
#include "editor/KnobStrip.h"
#include "editor/PictureAtScale.h"

#include <initializer_list>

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

// The knob strips, the 2x ones in pieces.
KnobStrip depthStrip();
KnobStrip snapStrip();
} // namespace quillfern::pictures

namespace quillfern::pictures
{
// The pictures a paint at `scale` draws from, decoded side by side where the
// image cache lacks them, so that the first paint does not decode one after
// the other while the user waits.
void decodeTogether (float scale, std::initializer_list<PictureResource> pictures);
} // namespace quillfern::pictures
