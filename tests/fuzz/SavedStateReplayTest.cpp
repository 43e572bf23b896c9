// The fuzzer's seeds, every input it ever failed on, and the stored states of
// releases, through the fuzzer's own checks without libFuzzer.
#include "fuzz/SavedStateCheck.h"

#include "fuzz/StoredInputs.h"

#include <gtest/gtest.h>

namespace
{
TEST (SavedStateFuzzInputs, EveryStoredInputKeepsTheInvariants)
{
    ASSERT_FALSE (quillfern::fuzz::storedInputsIn (QUILLFERN_FUZZ_SEEDS_DIR).isEmpty());
    ASSERT_FALSE (quillfern::fuzz::storedInputsIn (QUILLFERN_STATE_FIXTURES_DIR).isEmpty());

    QuillfernAudioProcessor processor;
    quillfern::fuzz::expectStoredInputsKeepTheInvariants (
        quillfern::fuzz::checkRestoringState, processor,
        { QUILLFERN_FUZZ_SEEDS_DIR, QUILLFERN_FUZZ_REGRESSIONS_DIR, QUILLFERN_STATE_FIXTURES_DIR });
}
} // namespace
