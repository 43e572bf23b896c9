#pragma once

// The built VST 2 module's renders, which the CLAP module must match bit for
// bit: the same material, settings and parameter changes, at the same frames.

#include "clap/ClapEvents.h"

#include <cstdint>
#include <vector>

namespace quillfern::test
{

// A parameter change by index (0 Enable, 1 Depth, 2 Snap) at a frame of the render.
struct Change
{
    uint32_t frame;
    int index;
    float value;
};

// Renders `input` through a fresh instance of the VST 2 module in blocks of
// `blockSize`, each change made at its frame (the blocks split there).
template <typename Sample>
std::vector<std::vector<Sample>> renderThroughVst2 (const std::vector<std::vector<float>>& input, float sampleRate,
                                                    int blockSize, std::vector<Change> changes = {});

// The same changes as a CLAP host sends them, to the parameters with `ids`.
std::vector<ParamChange> asClapChanges (const std::vector<Change>& changes, const std::vector<clap_id>& ids);

} // namespace quillfern::test
