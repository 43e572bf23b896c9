#pragma once

#include "engine/QuillfernAudioProcessor.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillfern::fuzz
{

// Restores `data` as a saved state, once over the default settings and once
// over other ones, and checks what must hold whatever the bytes: a block that
// does not even name our root tag changes nothing; in any case each knob is
// inside 0..1 on the 0.001 grid and Enable is 0 or 1; and saving then restoring
// gives back the same values and the same bytes; and wherever the block is
// well-formed, the framework's own XML reader gives the same three values.
// Returns what failed, or an empty string. Shared by the fuzzer and the replay test.
std::string checkRestoringState (QuillfernAudioProcessor& processor, const std::uint8_t* data, std::size_t size);

} // namespace quillfern::fuzz
