/*
 * Creates the plug-in, gives its input and output the same channel layout, then sets the rate and
 * block size before preparing it; a refused layout returns null, unprepared.
 */
#include "support/ProcessorFixture.h"

#include "editor/QuillfernPlugin.h"

namespace quillfern::test
{

std::unique_ptr<QuillfernAudioProcessor> makeProcessor (int numChannels, double sampleRate, int blockSize)
{
    // The plug-in as hosts create it, editor included.
    std::unique_ptr<QuillfernAudioProcessor> processor = std::make_unique<QuillfernPlugin>();
    // 1 means mono; any other count gives stereo.
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! processor->setBusesLayout (layout))
        return nullptr;

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

} // namespace quillfern::test
