#pragma once

#include "engine/QuillfernAudioProcessor.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillfern::fuzz
{

// What each fuzz target runs on every input: empty when every invariant
// held, otherwise what broke.
using Check = std::string (*) (QuillfernAudioProcessor&, const std::uint8_t*, std::size_t);

// Once, from LLVMFuzzerInitialize: the framework and one processor for the
// whole run. Every processor starts an update check on its own thread, which
// the loopback seam linked in keeps on 127.0.0.1. Never destroyed, since
// libFuzzer ends the process with exit().
void startFuzzing();

// Runs `check` on the input and aborts with `what` and the broken invariant
// when it fails, so that libFuzzer keeps the input.
int runFuzzCheck (Check check, const char* what, const std::uint8_t* data, std::size_t size);

} // namespace quillfern::fuzz
