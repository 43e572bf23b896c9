// The audio fuzzer's seeds and every input it ever failed on, through the
// fuzzer's own checks without libFuzzer.
#include "fuzz/AudioInputCheck.h"

#include <juce_events/juce_events.h>

#include "fuzz/StoredInputs.h"
#include "render/process/Renderer.h"
#include "support/TemporaryFolder.h"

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

// Each stored input through a whole render as the program runs it, picture
// included: it ends, and either renders or fails with one line, writing nothing.
TEST (AudioInputFuzzInputs, EveryStoredInputRendersOrFailsToAnEnd)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const auto folder = quillfern::test::makeTemporaryFolder ("quillfern-replay");
    ASSERT_TRUE (folder.isDirectory());

    for (const auto* stored : { QUILLFERN_AUDIO_SEEDS_DIR, QUILLFERN_AUDIO_REGRESSIONS_DIR })
    {
        for (const auto& file : quillfern::fuzz::storedInputsIn (stored))
        {
            SCOPED_TRACE (file.getFileName());
            const auto output = folder.getChildFile ("out.wav"), plot = folder.getChildFile ("out.png");
            quillfern::render::RenderJob job { file, output, plot, true, {}, nullptr, {}, {} };
            quillfern::render::RenderReport report;
            const auto result = quillfern::render::renderFile (job, report);

            if (result.failed())
            {
                EXPECT_FALSE (result.getErrorMessage().containsAnyOf ("\r\n")) << result.getErrorMessage();
                EXPECT_FALSE (output.exists() || plot.exists());
            }
            else
            {
                EXPECT_TRUE (output.existsAsFile() && plot.existsAsFile());
            }

            output.deleteFile();
            plot.deleteFile();
        }
    }

    folder.deleteRecursively();
}
} // namespace
