#include "editor/KnobStrip.h"

#include <algorithm>
#include <cmath>

int knobFrameAt (float position)
{
    return std::isnan (position) ? 0 : static_cast<int> (position * 64.0f);
}

StripPicture stripPictureFor (const KnobStrip& strip, int frame, float scale)
{
    if (! drawsFrom2x (scale) || strip.pieceCount2x <= 0)
        return { { strip.png, strip.pngSize, strip.png, strip.pngSize }, 0 };

    // A frame before the first or past the last piece is looked for in that
    // piece, where the drawing code keeps it to the piece's whole frames.
    const auto piece = std::clamp (frame / KnobStrip::framesPerPiece2x, 0, strip.pieceCount2x - 1);
    const auto& chosen = strip.pieces2x[piece];
    return { { strip.png, strip.pngSize, chosen.png, chosen.pngSize }, piece * KnobStrip::framesPerPiece2x };
}
