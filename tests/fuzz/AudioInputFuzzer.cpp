// libFuzzer target: arbitrary bytes as an audio file given to the renderer
// (users' recordings and sample libraries come from anywhere). Any broken
// invariant aborts, so libFuzzer keeps the input; -timeout catches a hang.
#include "fuzz/AudioInputCheck.h"
#include "fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    quillfern::fuzz::startFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    return quillfern::fuzz::runFuzzCheck (quillfern::fuzz::checkReadingAudio, "audio-input", data, size);
}
