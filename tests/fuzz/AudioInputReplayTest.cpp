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

    for (const auto* folder : { QUILLFERN_AUDIO_SEEDS_DIR, QUILLFERN_AUDIO_REGRESSIONS_DIR })
    {
        for (const auto& file : quillfern::fuzz::storedInputsIn (folder))
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
            EXPECT_EQ (quillfern::fuzz::checkReadingAudio (
                           processor, static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize()),
                       "")
                << file.getFullPathName();
        }
    }
}
} // namespace
