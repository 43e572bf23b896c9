// The audio fuzzer's seeds and every input it ever failed on, through the
// fuzzer's own checks without libFuzzer.
#include "fuzz/AudioInputCheck.h"

#include <juce_events/juce_events.h>

#include "fuzz/StoredInputs.h"

#include <gtest/gtest.h>

namespace
{
TEST (AudioInputFuzzInputs, EveryStoredInputKeepsTheInvariants)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    QuillfernAudioProcessor processor;
    ASSERT_GE (quillfern::fuzz::storedInputsIn (QUILLFERN_AUDIO_SEEDS_DIR).size(), 3);

    quillfern::fuzz::expectStoredInputsKeepTheInvariants (
        quillfern::fuzz::checkReadingAudio, processor, { QUILLFERN_AUDIO_SEEDS_DIR, QUILLFERN_AUDIO_REGRESSIONS_DIR });
}
} // namespace
