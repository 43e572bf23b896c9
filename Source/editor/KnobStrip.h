#pragma once

#include "editor/PictureAtScale.h"

// One compiled-in picture.
struct PicturePiece
{
    const char* png;
    int pngSize;
};

// A knob's film strip: its frames stacked top to bottom, one per 1/64 of the
// knob's range. At 1x one picture holds every frame; at 2x the strip comes in
// pieces of `framesPerPiece2x` whole frames, so that a paint decodes only the
// piece holding the frame it shows (one whole 2x strip is 29 MB decoded).
struct KnobStrip
{
    static constexpr int framesPerPiece2x = 5;

    const char* png;
    int pngSize;
    const PicturePiece* pieces2x;
    int pieceCount2x;
};

// The frame a knob at `position` (0 to 1) shows; a value that is not a
// number reads as 0 and never reaches the integer conversion, whose result
// would be undefined.
int knobFrameAt (float position);

// What a paint at `scale` draws frame `frame` from: a picture (the whole 1x
// strip, or the 2x piece holding the frame) and the index of its first frame.
struct StripPicture
{
    PictureResource resource;
    int firstFrame;
};
StripPicture stripPictureFor (const KnobStrip& strip, int frame, float scale);
