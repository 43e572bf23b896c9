// libFuzzer target: arbitrary bytes as a saved state (project files are
// untrusted). Any broken invariant aborts, so libFuzzer keeps the input.
#include "fuzz/FuzzTarget.h"
#include "fuzz/SavedStateCheck.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    quillfern::fuzz::startFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    return quillfern::fuzz::runFuzzCheck (quillfern::fuzz::checkRestoringState, "saved-state", data, size);
}
