// The CLAP module's saved state is the block every other format saves: the
// stored blocks of earlier releases byte for byte, the VST 2 module's chunk
// and the VST3 module's component state (whose framework adds its own trailer
// after the block); each loads into the others, and into another instance,
// which then sounds the same.
#include "clap/ClapFixture.h"
#include "support/TestSignal.h"
#include "vst2/Vst2Module.h"
#include "vst3/Vst3Plugin.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace
{
using namespace quillfern::test;

using Bytes = std::vector<uint8_t>;

Bytes fixture (const char* name)
{
    std::ifstream in (std::string (QUILLFERN_FIXTURES_DIR) + "/" + name, std::ios::binary);
    return Bytes (std::istreambuf_iterator<char> (in), {});
}

// The settings of the stored blocks, by parameter index.
struct Settings
{
    const char* fixture;
    float values[3];
};
const Settings defaults { "state-default-1.0.1.bin", { 1.0f, 0.3f, 0.6f } };
const Settings custom { "state-custom-1.0.1.bin", { 0.0f, 0.123f, 1.0f } };

Bytes vst2Chunk (Vst2Module& module)
{
    void* chunk = nullptr;
    const auto size = module.dispatch (effGetChunk, 0, 0, &chunk);
    return chunk != nullptr ? Bytes (static_cast<uint8_t*> (chunk), static_cast<uint8_t*> (chunk) + size) : Bytes();
}

// What a VST3 host stores of the component (the framework's hosting keeps it
// base64-encoded in an XML element of that name).
Bytes vst3ComponentState (juce::AudioPluginInstance& vst3)
{
    juce::MemoryBlock saved, component;
    vst3.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr
        || ! component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText()))
        return {};
    return Bytes (component.begin(), component.end());
}

void setVst3ComponentState (juce::AudioPluginInstance& vst3, const Bytes& state)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")
        ->addTextElement (juce::MemoryBlock (state.data(), state.size()).toBase64Encoding());
    juce::MemoryBlock saved;
    juce::AudioProcessor::copyXmlToBinary (xml, saved);
    vst3.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
}

std::unique_ptr<juce::AudioPluginInstance> loadVst3Module()
{
    juce::String error;
    auto vst3 = loadVst3 (QUILLFERN_VST3_BUNDLE, error);
    EXPECT_NE (vst3, nullptr) << error;
    return vst3;
}

class ClapStateTest : public ClapFixture
{
protected:
    std::vector<clap_id> ids = plugin->parameterIds();

    void set (ClapPlugin& instance, const Settings& s)
    {
        instance.flushParameters (
            { { 0, ids[0], s.values[0] }, { 0, ids[1], s.values[1] }, { 0, ids[2], s.values[2] } });
    }

    void expectSettings (ClapPlugin& instance, const Settings& s)
    {
        for (size_t i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ (static_cast<float> (instance.parameterValue (ids[i])), s.values[i]) << "parameter " << i;
    }
};

TEST_F (ClapStateTest, SavesTheBlockEveryFormatSaves)
{
    Vst2Module vst2 (QUILLFERN_VST2_MODULE);
    ASSERT_TRUE (vst2.loaded()) << vst2.error();
    const auto vst3 = loadVst3Module();
    ASSERT_NE (vst3, nullptr);

    for (const auto& s : { custom, defaults })
    {
        SCOPED_TRACE (s.fixture);
        set (*plugin, s);
        for (int i = 0; i < 3; ++i)
        {
            vst2.fx().setParameter (&vst2.fx(), i, s.values[i]);
            vst3->getParameters()[i]->setValue (s.values[i]);
        }
        const auto saved = plugin->saveState();
        EXPECT_EQ (saved, fixture (s.fixture));
        EXPECT_EQ (saved, vst2Chunk (vst2));
        const auto component = vst3ComponentState (*vst3);
        ASSERT_GT (component.size(), saved.size());
        EXPECT_EQ (Bytes (component.begin(), component.begin() + static_cast<long> (saved.size())), saved);
    }
}

TEST_F (ClapStateTest, LoadsWhatTheOtherFormatsSavedAndTheyLoadItsState)
{
    Vst2Module vst2 (QUILLFERN_VST2_MODULE);
    ASSERT_TRUE (vst2.loaded()) << vst2.error();
    const auto vst3 = loadVst3Module();
    ASSERT_NE (vst3, nullptr);

    // From the VST3 module, trailer and all, and from the VST 2 module.
    for (int i = 0; i < 3; ++i)
        vst3->getParameters()[i]->setValue (custom.values[i]);
    ASSERT_TRUE (plugin->loadState (vst3ComponentState (*vst3)));
    expectSettings (*plugin, custom);
    EXPECT_EQ (plugin->saveState(), fixture (custom.fixture));

    for (int i = 0; i < 3; ++i)
        vst2.fx().setParameter (&vst2.fx(), i, defaults.values[i]);
    ASSERT_TRUE (plugin->loadState (vst2Chunk (vst2)));
    expectSettings (*plugin, defaults);

    // And back: the CLAP module's block into both.
    set (*plugin, custom);
    auto saved = plugin->saveState();
    setVst3ComponentState (*vst3, saved);
    vst2.dispatch (effSetChunk, 0, static_cast<t_fstPtrInt> (saved.size()), saved.data());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ (vst3->getParameters()[i]->getValue(), custom.values[i]) << "VST3, parameter " << i;
        EXPECT_FLOAT_EQ (vst2.fx().getParameter (&vst2.fx(), i), custom.values[i]) << "VST 2, parameter " << i;
    }
}

TEST_F (ClapStateTest, AnotherInstanceRestoredFromTheStateSoundsTheSame)
{
    const auto signal = testSignal (2, 8192, 7);
    set (*plugin, { "", { 1.0f, 0.812f, 0.204f } });
    ASSERT_TRUE (plugin->activate (48000.0, 1, 512));
    const auto savedSound = plugin->render<float> (signal, 512);
    const auto state = plugin->saveState();

    ClapPlugin restored (clapModule(), host);
    ASSERT_TRUE (restored.loadState (state));
    ASSERT_TRUE (restored.activate (48000.0, 1, 512));
    EXPECT_EQ (restored.render<float> (signal, 512), savedSound);
    EXPECT_EQ (restored.saveState(), state);

    ClapPlugin fresh (clapModule(), host);
    ASSERT_TRUE (fresh.activate (48000.0, 1, 512));
    EXPECT_NE (fresh.render<float> (signal, 512), savedSound); // the state made the difference
}

// A damaged block leaves the settings as the plug-in's forgiving rules make
// them: every value in range, the instance working; an empty one is refused.
TEST_F (ClapStateTest, DamagedBlocksLeaveAWorkingInstance)
{
    auto truncated = fixture (custom.fixture);
    truncated.resize (60);
    const Bytes garbage (300, 0xA5);
    for (const auto& damaged : { truncated, garbage })
    {
        plugin->loadState (damaged);
        for (const auto id : ids)
        {
            const auto value = plugin->parameterValue (id);
            EXPECT_TRUE (value >= 0.0 && value <= 1.0) << value;
        }
    }
    EXPECT_FALSE (plugin->loadState ({}));
    ASSERT_TRUE (plugin->activate (48000.0, 1, 256));
    const auto output = plugin->render<float> (testSignal (2, 1024), 256);
    for (const auto& channel : output)
        for (const auto sample : channel)
            ASSERT_TRUE (std::isfinite (sample));
}

} // namespace
