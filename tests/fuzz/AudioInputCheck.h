#pragma once

#include "engine/QuillfernAudioProcessor.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillfern::fuzz
{

// Reads `data` as an audio file the way the renderer does (format detection,
// header, decoding to the end) and renders its first frames through the
// processor and the meters. Whatever the bytes: a file with a fixed frame
// size yields no more frames than its bytes can hold, and no file more than
// its size allows for the most compact codec; a file that reads without
// complaint holds every frame its header promises; a failure is one line;
// the rendered samples are finite. Returns what failed, or an empty string.
// Shared by the fuzzer and the replay test.
std::string checkReadingAudio (QuillfernAudioProcessor& processor, const std::uint8_t* data, std::size_t size);

} // namespace quillfern::fuzz
