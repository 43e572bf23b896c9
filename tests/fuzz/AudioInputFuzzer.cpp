// libFuzzer target: arbitrary bytes as an audio file given to the renderer
// (users' recordings and sample libraries come from anywhere). Any broken
// invariant aborts, so libFuzzer keeps the input; -timeout catches a hang.
#include "fuzz/AudioInputCheck.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

namespace
{
    // Created once: every processor starts an update check on its own thread,
    // which the loopback seam linked in keeps on 127.0.0.1. Never destroyed,
    // since libFuzzer ends the process with exit().
    juce::ScopedJuceInitialiser_GUI* framework = nullptr;
    QuillfernAudioProcessor* processor = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    framework = new juce::ScopedJuceInitialiser_GUI();
    processor = new QuillfernAudioProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (const auto failure = quillfern::fuzz::checkReadingAudio (*processor, data, size); ! failure.empty())
    {
        std::fprintf (stderr, "audio-input invariant broken: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
