#include "render/read/RootNote.h"

namespace quillfern::render
{

std::optional<RootNote> RootNote::of (int pitch, int lowestCents)
{
    // Floor division, so that negative cents take the note below.
    const auto shifted = pitch - lowestCents;
    const auto note = shifted >= 0 ? shifted / 100 : -((-shifted + 99) / 100);
    const RootNote root { note, pitch - 100 * note };

    if (root.note < 0 || root.note > 127)
        return std::nullopt;

    return root;
}

} // namespace quillfern::render
