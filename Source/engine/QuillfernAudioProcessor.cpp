#include "engine/QuillfernAudioProcessor.h"

#include "engine/FloatingPointGuard.h"
#include "engine/KnobParameter.h"
#include "engine/KnobReading.h"

#include <algorithm>

namespace
{
// Room for the float path's copy until the host announces its block size.
constexpr int defaultWidenedSamples = 1024;
constexpr int minimumWidenedChannels = 2;
} // namespace

QuillfernAudioProcessor::QuillfernAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      engineState (new double[quillfern::engineStateSize]())
{
    allocateWidenedBlock (minimumWidenedChannels, defaultWidenedSamples);

    enableParam = new juce::AudioParameterBool ("dbEnable", "Enable", true);
    addParameter (enableParam);

    depthParam = new quillfern::KnobParameter ("dbDepth", "Depth", 0.3f);
    addParameter (depthParam);

    snapParam = new quillfern::KnobParameter ("dbRatio", "Snap", 0.6f);
    addParameter (snapParam);

    // Last, once everything the thread could touch exists.
    auto notStarted = false;
    if (updateCheckStarted.compare_exchange_strong (notStarted, true))
        updateThread = std::thread ([this] { checkForNewVersion(); });
}

QuillfernAudioProcessor::~QuillfernAudioProcessor()
{
    if (updateThread.joinable())
        updateThread.join();
}

const juce::String QuillfernAudioProcessor::getName() const
{
    return JucePlugin_Name;
}

void QuillfernAudioProcessor::prepareToPlay (double, int maximumExpectedSamplesPerBlock)
{
    const quillfern::ScopedFloatingPointGuard floatingPointGuard;
    std::fill_n (engineState.get(), quillfern::engineStateSize, 0.0);

    allocateWidenedBlock (
        std::max ({ minimumWidenedChannels, getTotalNumInputChannels(), getTotalNumOutputChannels() }),
        std::max (maximumExpectedSamplesPerBlock, 1));
}

void QuillfernAudioProcessor::releaseResources()
{
}

void QuillfernAudioProcessor::allocateWidenedBlock (int numChannels, int numSamples)
{
    widenedBlock.setSize (numChannels, numSamples, false, true, false);
}

void QuillfernAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const quillfern::ScopedFloatingPointGuard floatingPointGuard;

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    const auto capacity = widenedBlock.getNumSamples();

    // Only a host that ignores the accepted layouts can send more channels
    // than were prepared; such a block passes unchanged rather than allocating.
    if (numChannels > widenedBlock.getNumChannels())
        return;

    for (int start = 0; start < numSamples; start += capacity)
    {
        const auto length = std::min (capacity, numSamples - start);
        juce::AudioBuffer<double> piece (widenedBlock.getArrayOfWritePointers(), numChannels, length);

        if (buffer.hasBeenCleared())
        {
            piece.clear();
        }
        else
        {
            for (int channel = 0; channel < numChannels; ++channel)
            {
                const auto* source = buffer.getReadPointer (channel, start);
                std::copy (source, source + length, piece.getWritePointer (channel));
            }
        }

        processInDoublePrecision (piece);

        if (piece.hasBeenCleared())
        {
            buffer.clear (start, length);
        }
        else
        {
            for (int channel = 0; channel < numChannels; ++channel)
            {
                const auto* source = piece.getReadPointer (channel);
                std::transform (source, source + length, buffer.getWritePointer (channel, start),
                                [] (double x) { return static_cast<float> (x); });
            }
        }
    }
}

void QuillfernAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    const quillfern::ScopedFloatingPointGuard floatingPointGuard;
    processInDoublePrecision (buffer);
}

void QuillfernAudioProcessor::processInDoublePrecision (juce::AudioBuffer<double>& buffer) noexcept
{
    const auto totalInputs = getTotalNumInputChannels();
    const auto totalOutputs = getTotalNumOutputChannels();
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    for (auto channel = totalInputs; channel < std::min (totalOutputs, numChannels); ++channel)
        buffer.clear (channel, 0, numSamples);

    // The main bus is the block's first channels; never run on missing ones.
    const auto mainChannels = std::min (getMainBusNumInputChannels(), numChannels);
    if (mainChannels < 1)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = (totalInputs > 1 && totalOutputs > 1 && mainChannels > 1) ? buffer.getWritePointer (1) : left;

    // Enable is read once per block; while it is off the envelopes are left
    // as they are, so the sound resumes where it stopped.
    if (! enableParam->get())
        return;

    // Near-silent and faulty samples are taken as 0 by the engine as it reads them.
    quillfern::RunOptions options;
    options.mono = totalInputs <= 1 || right == left;
    options.cleanInputs = true;

    const auto sampleRate = getSampleRate();
    auto* state = engineState.get();
    // In pieces of two of the engine's chunks, whose knob readings are kept
    // on the stack.
    constexpr auto piece = 2 * quillfern::TransientEngine::chunkSize;

    for (int start = 0; start < numSamples; start += piece)
    {
        const auto n = std::min (piece, numSamples - start);

        float rawDepths[piece], rawSnaps[piece];
        const auto& depth = *depthParam;
        const auto& snap = *snapParam;
        options.parametersHeld = quillfern::readKnobsAtEverySample ([&] { return depth.get(); },
                                                                    [&] { return snap.get(); }, rawDepths, rawSnaps, n);

        // A value that is not a number never reaches the engine. Where both
        // held still, as they mostly do, the engine gets them once.
        double depths[piece], snaps[piece];
        const auto values = options.parametersHeld ? 1 : n;
        for (int i = 0; i < values; ++i)
        {
            depths[i] = static_cast<double> (quillfern::saneKnobValue (rawDepths[i]));
            snaps[i] = static_cast<double> (quillfern::saneKnobValue (rawSnaps[i]));
        }

        engine.processBlock (state, left + start, right + start, left + start, right + start, n, sampleRate, depths,
                             snaps, options);
    }
}

bool QuillfernAudioProcessor::supportsDoublePrecisionProcessing() const
{
    return true;
}
double QuillfernAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
bool QuillfernAudioProcessor::acceptsMidi() const
{
    return false;
}
bool QuillfernAudioProcessor::producesMidi() const
{
    return false;
}
bool QuillfernAudioProcessor::isMidiEffect() const
{
    return false;
}

// The window comes with the plug-in (editor/QuillfernPlugin.h), not with the effect.
juce::AudioProcessorEditor* QuillfernAudioProcessor::createEditor()
{
    return nullptr;
}

bool QuillfernAudioProcessor::hasEditor() const
{
    return false;
}

int QuillfernAudioProcessor::getNumPrograms()
{
    return 1;
}
int QuillfernAudioProcessor::getCurrentProgram()
{
    return 0;
}
void QuillfernAudioProcessor::setCurrentProgram (int)
{
}
const juce::String QuillfernAudioProcessor::getProgramName (int index)
{
    // VST3 hosts list the single program in a preset menu and reject a nameless
    // entry; VST 2 hosts and their saved projects have always seen it unnamed.
    if (wrapperType == wrapperType_VST3 && index == 0)
        return "Default";
    return {};
}
void QuillfernAudioProcessor::changeProgramName (int, const juce::String&)
{
}

bool QuillfernAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}
