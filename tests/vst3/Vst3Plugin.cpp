/*
 * Gives tests two independent routes into a built VST3 bundle, plus offline rendering. Discovery
 * and loading go through JUCE's hosting: the descriptions are listed first, and an instance is
 * made only from a sole entry. The class ID instead comes straight from the binary's exported
 * factory, without creating a plug-in. Rendering takes an instance the caller owns, prepares it,
 * feeds it block by block and releases its resources, so the same instance can be rendered again
 * with another rate, block size or precision.
 */
#include "vst3/Vst3Plugin.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <cstring>
#include <cstdio>

namespace quillfern::test
{

namespace
{
    // The module's binary inside the bundle.
    juce::File binaryInBundle (const juce::String& bundlePath)
    {
#if JUCE_WINDOWS
        return juce::File (bundlePath).getChildFile ("Contents/x86_64-win/Quillfern.vst3");
#else
        return juce::File (bundlePath).getChildFile ("Contents/x86_64-linux/Quillfern.so");
#endif
    }

    // What the framework's hosting takes: on Windows the binary itself (as
    // hosts find it when they search their folders), elsewhere the bundle.
    juce::String hostingPath (const juce::String& bundlePath)
    {
#if JUCE_WINDOWS
        return binaryInBundle (bundlePath).getFullPathName();
#else
        return bundlePath;
#endif
    }
} // namespace

juce::OwnedArray<juce::PluginDescription> describeVst3 (const juce::String& bundlePath)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, hostingPath (bundlePath));
    return found;
}

std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::String& bundlePath, juce::String& error)
{
    const auto found = describeVst3 (bundlePath);
    // An unreadable bundle ends here too, reported as 0 effects.
    if (found.size() != 1)
    {
        error = "the factory lists " + juce::String (found.size()) + " effects";
        return nullptr;
    }
    juce::VST3PluginFormat format;
    // The rate and block size here are only starting values; renderThroughVst3 prepares the
    // instance again with its own.
    return format.createInstanceFromDescription (*found[0], 44100.0, 512, error);
}

std::string vst3ClassId (const juce::String& bundlePath)
{
    juce::DynamicLibrary library;
    if (! library.open (binaryInBundle (bundlePath).getFullPathName()))
        return {};
    using GetFactory = Steinberg::IPluginFactory*(PLUGIN_API*) ();
    auto getFactory = reinterpret_cast<GetFactory> (library.getFunction ("GetPluginFactory"));
    auto* factory = getFactory != nullptr ? getFactory() : nullptr;
    if (factory == nullptr)
        return {};

        // The ID as hosts write it. On Windows the first three fields are stored
        // in the byte order of a COM GUID.
#if COM_COMPATIBLE
    constexpr int canonicalOrder[16] = { 3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15 };
#else
    constexpr int canonicalOrder[16] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
#endif
    // Stays empty if no class matches; each matching class adds 32 digits.
    std::string id;
    for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo info {};
        // A factory can list other classes, such as an edit controller with its own ID, so only
        // the audio effect category counts.
        if (factory->getClassInfo (i, &info) == Steinberg::kResultOk
            && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            for (auto index : canonicalOrder)
            {
                // Room for two digits and the terminator. The cast below keeps a byte such as 0xE5
                // from being sign-extended and printed as FF. With the COM order, stored bytes 78
                // 56 34 12 come out as 12345678.
                char hex[3];
                std::snprintf (hex, sizeof (hex), "%02X", static_cast<unsigned char> (info.cid[index]));
                id += hex;
            }
    }
    // The factory's code lives in the library, so it must be released before `library` closes on
    // return.
    factory->release();
    return id;
}

template <typename Sample>
std::vector<std::vector<Sample>> renderThroughVst3 (juce::AudioPluginInstance& plugin,
                                                    const std::vector<std::vector<float>>& input, double sampleRate,
                                                    int blockSize)
{
    constexpr auto doublePrecision = std::is_same_v<Sample, double>;
    // The precision has to be set before prepareToPlay, which sets up processing for it, and must
    // match the sample type later given to processBlock.
    plugin.setProcessingPrecision (doublePrecision ? juce::AudioProcessor::doublePrecision
                                                   : juce::AudioProcessor::singlePrecision);
    plugin.prepareToPlay (sampleRate, blockSize);

    const auto numChannels = static_cast<int> (input.size());
    // The first channel sets the length, so every other channel needs at least as many frames.
    // Without channels the loop below never runs.
    const auto numFrames = input.empty() ? 0 : static_cast<int> (input[0].size());
    std::vector<std::vector<Sample>> output (input.size(), std::vector<Sample> (static_cast<size_t> (numFrames)));
    juce::AudioBuffer<Sample> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < numFrames; start += blockSize)
    {
        const auto length = std::min (blockSize, numFrames - start);
        // The last block may be short: 1000 frames in blocks of 512 give 512 and then 488. Old
        // contents need not be kept, as every sample is overwritten next, and the allocation is
        // reused.
        buffer.setSize (numChannels, length, false, false, true);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (
                    c, i, static_cast<Sample> (input[static_cast<size_t> (c)][static_cast<size_t> (start + i)]));
        // Processing is in place, so the buffer now holds the output. It is copied back to the
        // same positions, leaving any plug-in latency visible in the result.
        plugin.processBlock (buffer, midi);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < length; ++i)
                output[static_cast<size_t> (c)][static_cast<size_t> (start + i)] = buffer.getSample (c, i);
    }
    plugin.releaseResources();
    return output;
}

// The template's body is visible only in this source file, so other files can link only against
// the sample types instantiated here.
template std::vector<std::vector<float>> renderThroughVst3<float> (juce::AudioPluginInstance&,
                                                                   const std::vector<std::vector<float>>&, double, int);
template std::vector<std::vector<double>> renderThroughVst3<double> (juce::AudioPluginInstance&,
                                                                     const std::vector<std::vector<float>>&, double,
                                                                     int);

} // namespace quillfern::test
