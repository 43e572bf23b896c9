#include "fuzz/FuzzTarget.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

namespace quillfern::fuzz
{

namespace
{
    // Held here so that the leak checker sees them in use to the end.
    juce::ScopedJuceInitialiser_GUI* framework = nullptr;
    QuillfernAudioProcessor* processor = nullptr;
} // namespace

void startFuzzing()
{
    framework = new juce::ScopedJuceInitialiser_GUI();
    processor = new QuillfernAudioProcessor();
}

int runFuzzCheck (Check check, const char* what, const std::uint8_t* data, std::size_t size)
{
    if (const auto failure = check (*processor, data, size); ! failure.empty())
    {
        std::fprintf (stderr, "%s invariant broken: %s\n", what, failure.c_str());
        std::abort();
    }

    return 0;
}

} // namespace quillfern::fuzz
