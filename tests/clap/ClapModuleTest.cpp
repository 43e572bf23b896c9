// What a CLAP host sees of the built CLAP module, through a host of our own on
// the format's headers: its identity, parameters (as the VST3 module shows
// them), audio ports and latency, and what it does with bad requests.
#include "clap/ClapFixture.h"
#include "vst3/Vst3Plugin.h"

#include <algorithm>
#include <set>

namespace
{
using namespace quillfern::test;

using ClapModuleTest = ClapFixture;

TEST_F (ClapModuleTest, FactoryDescribesOneEffectUnderTheFixedIdentity)
{
    const auto& factory = clapModule().plugins();
    ASSERT_EQ (factory.get_plugin_count (&factory), 1u);
    const auto* d = clapModule().descriptor();
    ASSERT_NE (d, nullptr);
    EXPECT_TRUE (clap_version_is_compatible (d->clap_version));
    EXPECT_STREQ (d->id, "example.korvin-audio.quillfern"); // hosts store projects under it: never changes
    // The literal above pins the id and this line ties the build's own macro to it, so changing
    // the macro alone fails the test.
    EXPECT_STREQ (d->id, QUILLFERN_CLAP_ID);
    EXPECT_STREQ (d->name, "Quillfern");
    EXPECT_STREQ (d->vendor, "KORVIN-AUDIO");
    EXPECT_STREQ (d->version, "1.0.1");
    EXPECT_STREQ (d->url, QUILLFERN_EXPECTED_URL); // the maker's site, as the VST3 module gives it
    EXPECT_STREQ (d->description, "Quillfern");

    std::multiset<std::string> features;
    // The feature list ends with a null pointer, and a null list is read as empty. The multiset
    // makes the order irrelevant but still counts repeats: "stereo" listed twice would fail.
    for (auto* const* f = d->features; f != nullptr && *f != nullptr; ++f)
        features.insert (*f);
    EXPECT_EQ (features, (std::multiset<std::string> { "audio-effect", "transient-shaper", "stereo", "mono" }));

    // Unknown factory and plug-in ids get a plain null. The plug-in must not log either as
    // misbehaviour, since this test does not clear the log and TearDown expects it empty.
    EXPECT_EQ (clapModule().entry().get_factory ("clap.no-such-factory"), nullptr);
    EXPECT_EQ (factory.create_plugin (&factory, host.get(), "example.korvin-audio.other"), nullptr);
}

// The VST3 module's view of the same parameters, for comparison.
std::unique_ptr<juce::AudioPluginInstance> loadVst3Module()
{
    juce::String error;
    auto vst3 = loadVst3 (QUILLFERN_VST3_BUNDLE, error);
    // An EXPECT, because an ASSERT returns without a value and cannot be used in a function that
    // returns one. The caller asserts on the result instead.
    EXPECT_NE (vst3, nullptr) << error;
    return vst3;
}

// Pairs the two modules' parameters by index, so they must agree on order as well as on ids,
// names, defaults and text. The count is asserted first because the loop below relies on there
// being three.
TEST_F (ClapModuleTest, ParametersAreTheVst3ModulesWithStableIds)
{
    const auto* params = plugin->extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    ASSERT_NE (params, nullptr);
    ASSERT_EQ (params->count (&plugin->get()), 3u);
    const auto vst3 = loadVst3Module();
    ASSERT_NE (vst3, nullptr);

    const struct
    {
        clap_id id; // as saved in hosts' projects and automation: never changes
        const char* name;
        double defaultValue;
        bool stepped;
        const char* defaultText;
        // Further values to compare as text. For the switch, 0.49 and 0.51 lie just either side of
        // the middle of the range, so two modules that round it differently would show it.
        std::vector<double> others;
    } expected[] = {
        { 1343375265u, "Enable", 1.0, true, "On", { 0.0, 0.49, 0.51 } },
        { 1427631333u, "Depth", 0.3, false, "0.30", { 0.0, 0.123, 0.5, 0.999, 1.0 } },
        { 1440444973u, "Snap", 0.6, false, "0.60", { 0.0, 0.204, 0.35, 1.0 } },
    };
    for (uint32_t i = 0; i < 3; ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.name);
        clap_param_info_t info {};
        ASSERT_TRUE (params->get_info (&plugin->get(), i, &info));
        // The cast reaches `getParameterID`, which the base parameter class does not offer.
        auto* other = dynamic_cast<juce::HostedAudioProcessorParameter*> (vst3->getParameters()[static_cast<int> (i)]);
        ASSERT_NE (other, nullptr);
        EXPECT_EQ (info.id, e.id);
        // The VST3 side gives its id as decimal text, so 1343375265 is compared as "1343375265".
        EXPECT_EQ (juce::String (info.id), other->getParameterID());
        EXPECT_STREQ (info.name, e.name);
        EXPECT_EQ (juce::String (info.name), other->getName (64));
        EXPECT_EQ (info.min_value, 0.0);
        EXPECT_EQ (info.max_value, 1.0);
        // Compared as floats because the VST3 side hands out floats: 0.3 as a double and 0.3 as a
        // float widened to double are not equal.
        EXPECT_FLOAT_EQ (static_cast<float> (info.default_value), other->getDefaultValue());
        EXPECT_FLOAT_EQ (static_cast<float> (info.default_value), static_cast<float> (e.defaultValue));
        // No state or event has reached this instance yet, so its current value must already be
        // the default.
        EXPECT_FLOAT_EQ (static_cast<float> (plugin->parameterValue (info.id)), static_cast<float> (e.defaultValue));
        EXPECT_TRUE (info.flags & CLAP_PARAM_IS_AUTOMATABLE);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, e.stepped);

        char text[CLAP_NAME_SIZE] = {};
        ASSERT_TRUE (params->value_to_text (&plugin->get(), info.id, info.default_value, text, sizeof (text)));
        EXPECT_STREQ (text, e.defaultText);
        for (const auto value : e.others)
        {
            ASSERT_TRUE (params->value_to_text (&plugin->get(), info.id, value, text, sizeof (text)));
            const auto shown = other->getText (static_cast<float> (value), 64);
            EXPECT_EQ (juce::String (text), shown) << value;
            // Starts outside the 0 to 1 range, so a call that claims success without writing a
            // value is caught below.
            double back = -1.0;
            ASSERT_TRUE (params->text_to_value (&plugin->get(), info.id, shown.toRawUTF8(), &back));
            // The expected value is what the VST3 module reads from the same text, not `value`
            // itself: text with two decimals cannot bring back 0.123.
            EXPECT_FLOAT_EQ (static_cast<float> (back), other->getValueForText (shown)) << shown;
        }
    }
}

TEST_F (ClapModuleTest, OneStereoPortEachWayInPlaceAndIn64Bits)
{
    const auto* ports = plugin->extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (ports, nullptr);
    clap_audio_port_info_t in {}, out {};
    ASSERT_EQ (ports->count (&plugin->get(), true), 1u);
    ASSERT_EQ (ports->count (&plugin->get(), false), 1u);
    ASSERT_TRUE (ports->get (&plugin->get(), 0, true, &in));
    ASSERT_TRUE (ports->get (&plugin->get(), 0, false, &out));
    for (const auto* port : { &in, &out })
    {
        EXPECT_EQ (port->channel_count, 2u);
        EXPECT_STREQ (port->port_type, CLAP_PORT_STEREO);
        // Compares the whole flag word, so an extra flag fails as surely as a missing one.
        EXPECT_EQ (port->flags, CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS
                                    | CLAP_AUDIO_PORT_PREFERS_64BITS | CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE);
    }
    EXPECT_STREQ (in.name, "Input");
    EXPECT_STREQ (out.name, "Output");
    // Each port must name the other as its pair; a host relies on this when it passes one buffer
    // as both input and output. The ids themselves are left free.
    EXPECT_EQ (in.in_place_pair, out.id);
    EXPECT_EQ (out.in_place_pair, in.id);
}

TEST_F (ClapModuleTest, NoLatencyAndNoTail)
{
    // Activated before asking, because a plug-in may settle its latency only once it knows the
    // sample rate. The ClapPlugin destructor deactivates it again.
    ASSERT_TRUE (plugin->activate (48000.0, 1, 512));
    const auto* latency = plugin->extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
    const auto* tail = plugin->extension<clap_plugin_tail_t> (CLAP_EXT_TAIL);
    ASSERT_NE (latency, nullptr);
    ASSERT_NE (tail, nullptr);
    EXPECT_EQ (latency->get (&plugin->get()), 0u);
    EXPECT_EQ (tail->get (&plugin->get()), 0u);
}

// A host that asks for what is not there gets a refusal, and the plug-in's
// report of the misbehaving host; nothing changes.
TEST_F (ClapModuleTest, RequestsForWhatIsNotThereAreRefused)
{
    const auto* params = plugin->extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    const auto* ports = plugin->extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (params, nullptr);
    ASSERT_NE (ports, nullptr);
    clap_param_info_t info {};
    clap_audio_port_info_t port {};
    double value = 0.0;
    char text[64] = {};
    const auto& p = plugin->get();
    // The bad indices are each one past the end: 3 with parameters 0 to 2, and below, port 1 where
    // only port 0 exists. 12345 is none of the three parameter ids.
    EXPECT_FALSE (params->get_info (&p, 3, &info));
    EXPECT_FALSE (params->get_value (&p, 12345, &value));
    EXPECT_FALSE (params->value_to_text (&p, 12345, 0.5, text, sizeof (text)));
    EXPECT_FALSE (params->text_to_value (&p, 12345, "0.5", &value));
    EXPECT_FALSE (ports->get (&p, 1, true, &port));
    EXPECT_EQ (p.get_extension (&p, "clap.no-such-extension"), nullptr);
    // No bytes at all is not a valid state, so the first read finds the end of the stream and
    // loading has to fail.
    EXPECT_FALSE (plugin->loadState ({}));
    // Each refusal is reported as the host's fault, naming the call.
    const auto reported = host.takeMisbehaviour();
    // Seven requests were refused but five are reported: four parameter calls and one port call.
    // The unknown extension and the empty state must add no report. Taking the entries out of the
    // log also lets TearDown's check for misbehaviour pass.
    ASSERT_EQ (reported.size(), 5u);
    // Looks for a fragment of each message, so the rest of the wording may change. With the total
    // fixed at five, one match for each fragment leaves no room for a repeated report.
    for (const auto* call : { "params.info with", "params.value called", "params.value_to_text", "params.text_to_value",
                              "audio_ports.info" })
        EXPECT_EQ (std::count_if (reported.begin(), reported.end(),
                                  [call] (const std::string& m) { return m.find (call) != std::string::npos; }),
                   1)
            << call;
}

} // namespace
