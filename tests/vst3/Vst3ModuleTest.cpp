// What a host sees of the built VST3 module, through the framework's own VST3
// hosting: the same program checks the Linux bundle and, under Wine, the
// Windows one. Both must sound like the Linux VST 2 module.
#include "support/LargestDifference.h"
#include "support/TestSignal.h"
#include "vst2/ReferenceRender.h"
#include "vst3/Vst3Plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
using namespace quillfern::test;

// The bundle this build made, or an installed copy named by the environment
// (the setup program's check loads it from where it was installed).
juce::String bundlePath()
{
    const auto other = juce::SystemStats::getEnvironmentVariable ("QUILLFERN_VST3_BUNDLE", {});
    return other.isNotEmpty() ? other : juce::String (QUILLFERN_VST3_BUNDLE);
}

std::unique_ptr<juce::AudioPluginInstance> load()
{
    juce::String error;
    auto plugin = loadVst3 (bundlePath(), error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

// The Linux VST 2 module's render of the reference material: read from the
// file the Linux test build writes, or made here where that module is at hand.
std::optional<ReferenceRender> linuxReference()
{
#ifdef QUILLFERN_VST2_MODULE
    return renderThroughModule (QUILLFERN_VST2_MODULE, testSignal (2, 6000));
#else
    return readReference (QUILLFERN_VST2_REFERENCE_FILE);
#endif
}

TEST (Vst3Module, FactoryDescribesOneDynamicsEffect)
{
    const auto found = describeVst3 (bundlePath());
    ASSERT_EQ (found.size(), 1);
    const auto& d = *found[0];
    EXPECT_EQ (d.name, "Quillfern");
    EXPECT_EQ (d.manufacturerName, "KORVIN-AUDIO");
    EXPECT_EQ (d.version, "1.0.1");
    EXPECT_EQ (d.category, "Fx|Dynamics");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
    EXPECT_EQ (vst3ClassId (bundlePath()), "ABCDEF019182FAEB4D616E757146726E");
}

TEST (Vst3Module, ExposesTheThreeParameters)
{
    const auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    const auto& parameters = plugin->getParameters();
    ASSERT_GE (parameters.size(), 3);

    const struct
    {
        const char* name;
        float defaultValue;
        const char* text;
        const char* otherText;
        float other;
    } expected[] = { { "Enable", 1.0f, "On", "Off", 0.0f },
                     { "Depth", 0.3f, "0.30", "0.12", 0.123f },
                     { "Snap", 0.6f, "0.60", "1.00", 1.0f } };
    for (int i = 0; i < 3; ++i)
    {
        const auto& e = expected[i];
        auto* p = parameters[i];
        EXPECT_EQ (p->getName (64), e.name);
        EXPECT_FLOAT_EQ (p->getDefaultValue(), e.defaultValue) << e.name;
        EXPECT_FLOAT_EQ (p->getValue(), e.defaultValue) << e.name;
        EXPECT_EQ (p->getText (e.defaultValue, 64), e.text) << e.name;
        EXPECT_EQ (p->getText (e.other, 64), e.otherText) << e.name;
        EXPECT_TRUE (p->isAutomatable()) << e.name;
    }
    // A switch: two steps, where the knobs have their fine grid.
    EXPECT_TRUE (parameters[0]->isDiscrete());
    EXPECT_EQ (parameters[0]->getNumSteps(), 2);
    EXPECT_GT (parameters[1]->getNumSteps(), 2);
}

TEST (Vst3Module, SoundsLikeTheLinuxModuleInBothPrecisions)
{
    const auto reference = linuxReference();
    ASSERT_TRUE (reference.has_value()) << "no render of the Linux module";

    std::vector<std::vector<float>> viaFloat;
    std::vector<std::vector<double>> viaDouble;
    for (const bool doublePrecision : { false, true })
    {
        const auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->supportsDoublePrecisionProcessing());
        plugin->getParameters()[1]->setValue (ReferenceRender::depth);
        plugin->getParameters()[2]->setValue (ReferenceRender::snap);
        if (doublePrecision)
            viaDouble = renderThroughVst3<double> (*plugin, reference->input, ReferenceRender::sampleRate,
                                                   ReferenceRender::blockSize);
        else
            viaFloat = renderThroughVst3<float> (*plugin, reference->input, ReferenceRender::sampleRate,
                                                 ReferenceRender::blockSize);
    }
    ASSERT_EQ (viaFloat.size(), reference->viaFloat.size());
    ASSERT_EQ (viaDouble.size(), reference->viaDouble.size());

    const auto floatDifference = largestDifference (viaFloat, reference->viaFloat);
    const auto doubleDifference = largestDifference (viaDouble, reference->viaDouble);
    EXPECT_LE (floatDifference, 1e-6);
    EXPECT_LE (doubleDifference, 1e-6);
    EXPECT_GT (largestDifference (viaDouble, reference->input), 0.01); // really processed
    std::printf ("largest difference from the Linux VST 2 module: %.3g (32-bit), %.3g (64-bit)\n", floatDifference,
                 doubleDifference);
}

// A host sends a parameter change with the block it belongs to (the process
// call's queue of parameter changes). After silence, which leaves the sound's
// state as it was, Depth changed with a block must sound exactly as Depth set
// from the start, from that block's first sample on.
TEST (Vst3Module, ParameterChangeSentWithABlockTakesEffectInThatBlock)
{
    constexpr int blockSize = 4096;
    const std::vector<std::vector<float>> silence (2, std::vector<float> (blockSize));
    const auto signal = testSignal (2, blockSize);

    const auto secondBlock = [&] (float depthBefore, float depthWithSecondBlock)
    {
        const auto plugin = load();
        if (plugin == nullptr)
            return std::vector<double>();
        auto* depth = plugin->getParameters()[1];
        depth->setValue (depthBefore);
        plugin->setProcessingPrecision (juce::AudioProcessor::doublePrecision);
        plugin->prepareToPlay (48000.0, blockSize);
        juce::AudioBuffer<double> buffer (2, blockSize);
        juce::MidiBuffer midi;
        buffer.clear();
        plugin->processBlock (buffer, midi);
        depth->setValue (depthWithSecondBlock);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, signal[static_cast<size_t> (c)][static_cast<size_t> (i)]);
        plugin->processBlock (buffer, midi);
        std::vector<double> left (buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        plugin->releaseResources();
        return left;
    };

    const auto changedWithTheBlock = secondBlock (0.3f, 0.9f);
    const auto setFromTheStart = secondBlock (0.9f, 0.9f);
    const auto neverChanged = secondBlock (0.3f, 0.3f);
    EXPECT_EQ (changedWithTheBlock, setFromTheStart);
    EXPECT_NE (changedWithTheBlock, neverChanged);
}

TEST (Vst3Module, StateSavedByOneInstanceRestoresIntoAFreshOne)
{
    const auto signal = testSignal (2, 8192, 7);
    const auto saved = load();
    ASSERT_NE (saved, nullptr);
    saved->getParameters()[0]->setValue (1.0f);
    saved->getParameters()[1]->setValue (0.812f);
    saved->getParameters()[2]->setValue (0.204f);
    const auto savedSound = renderThroughVst3<float> (*saved, signal, 48000.0, 512);
    juce::MemoryBlock state;
    saved->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    const auto restored = load();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_FLOAT_EQ (restored->getParameters()[1]->getValue(), 0.812f);
    EXPECT_FLOAT_EQ (restored->getParameters()[2]->getValue(), 0.204f);
    EXPECT_EQ (renderThroughVst3<float> (*restored, signal, 48000.0, 512), savedSound);

    const auto fresh = load();
    EXPECT_NE (renderThroughVst3<float> (*fresh, signal, 48000.0, 512), savedSound); // the state made the difference
}

} // namespace
