// The audio fuzzer's seeds and every input it ever failed on, through the
// fuzzer's own checks without libFuzzer.
#include "fuzz/AudioInputCheck.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

namespace
{
juce::Array<juce::File> inputsIn (const char* folder)
{
    auto files = juce::File (folder).findChildFiles (juce::File::findFiles, false, "*");
    files.removeIf ([] (const juce::File& f) { return f.getFileName() == "README.md"; });
    files.sort();
    return files;
}

TEST (AudioInputFuzzInputs, EveryStoredInputKeepsTheInvariants)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    QuillfernAudioProcessor processor;
    ASSERT_GE (inputsIn (QUILLFERN_AUDIO_SEEDS_DIR).size(), 3);

    for (const auto* folder : { QUILLFERN_AUDIO_SEEDS_DIR, QUILLFERN_AUDIO_REGRESSIONS_DIR })
    {
        for (const auto& file : inputsIn (folder))
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
            EXPECT_EQ (quillfern::fuzz::checkReadingAudio (processor, static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize()),
                       "")
                << file.getFullPathName();
        }
    }
}
} // namespace
