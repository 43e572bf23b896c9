// What the AAX build tells an AAX host, worked out from the real processor.
#include "aax/AaxDescription.h"
#include "engine/QuillfernAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace quillfern::aax;

// The description is built on the first call and kept in a function-local static, so the tests
// that call this compare against one and the same object. It is handed out as const: a test that
// needs another description has to build its own, as ComponentsFollowTheProcessorsLayouts does.
const Description& plugin()
{
    static const auto description = describePlugin();
    return description;
}

// Rows are filled by position. Four of the members are plain strings, so swapping two of them here
// would still compile and quietly move the expected values.
struct ExpectedComponent
{
    const char* input;
    int inputChannels;
    const char* output;
    int outputChannels;
    const char* nativeId;
    const char* audioSuiteId;
};

// The order of the rows is part of the expectation: row i is compared with component i, so mono
// must come before stereo. Within a row the native and AudioSuite ids differ in their second
// letter, and between the rows in the last two.
const ExpectedComponent expectedComponents[] = {
    { "Mono", 1, "Mono", 1, "jcbb", "jybb" },
    { "Stereo", 2, "Stereo", 2, "jccc", "jycc" },
};

// Ids and shown names are separate things: "dbRatio" appears as "Snap". The first three ids are
// also the attribute names in the saved state that the restore benchmark builds, so renaming one
// touches more than this table.
const Parameter expectedParameters[] = {
    { "dbEnable", "Enable" },
    { "dbDepth", "Depth" },
    { "dbRatio", "Snap" },
    { "MasterBypassID", "Master Bypass" },
};

TEST (AaxDescription, CarriesTheBuildIdentity)
{
    const auto& d = plugin();
    EXPECT_EQ (d.effectIdentifier, QUILLFERN_EXPECTED_AAX_IDENTIFIER);
    EXPECT_EQ (d.manufacturer, "KORVIN-AUDIO");
    // The whole list is compared, so the repeated name counts: a list holding "Quillfern" once
    // would fail.
    EXPECT_EQ (d.packageNames, juce::StringArray ({ "Quillfern", "Quillfern" }));
    EXPECT_EQ (d.packageVersion, 65537);
    EXPECT_EQ (d.effectNames, juce::StringArray ({ "Quillfern" }));
    EXPECT_EQ (d.categorySetting, "AAX_ePlugInCategory_Dynamics");
    EXPECT_EQ (d.category, dynamicsCategory);
    EXPECT_TRUE (d.pageTableFile.isEmpty());
    EXPECT_TRUE (d.audioSuite);
}

TEST (AaxDescription, OffersMonoAndStereoComponentsOnly)
{
    const auto& components = plugin().components;
    // This has to stop the test rather than only record a failure: with three components the loop
    // below would reach index 2 of a two-row table.
    ASSERT_EQ (components.size(), std::size (expectedComponents));

    for (size_t i = 0; i < components.size(); ++i)
    {
        const auto& c = components[i];
        const auto& e = expectedComponents[i];
        // Adds the row's native id to any failure below, as the same checks run for each
        // component.
        SCOPED_TRACE (e.nativeId);
        EXPECT_EQ (c.input.name, e.input);
        EXPECT_EQ (c.input.numChannels, e.inputChannels);
        EXPECT_EQ (c.output.name, e.output);
        EXPECT_EQ (c.output.numChannels, e.outputChannels);
        EXPECT_EQ (fourCharText (c.nativeId), e.nativeId);
        EXPECT_EQ (fourCharText (c.audioSuiteId), e.audioSuiteId);
        EXPECT_EQ (fourCharText (c.manufacturerId), "Manu");
        EXPECT_EQ (fourCharText (c.productId), "qFrn");
        EXPECT_TRUE (c.canBypass);
        EXPECT_TRUE (c.usesOwnEditor);
        EXPECT_TRUE (c.multiMono);
    }
}

TEST (AaxDescription, ListsTheParametersThenTheMasterBypass)
{
    const auto& parameters = plugin().parameters;
    ASSERT_EQ (parameters.size(), std::size (expectedParameters));
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        EXPECT_EQ (parameters[i].id, expectedParameters[i].id);
        EXPECT_EQ (parameters[i].name, expectedParameters[i].name);
    }
}

// A setting may be a constant's name, with or without the "AAX_" prefix, or the number as text. An
// unknown name gives -1 and not 0, because 0 is the valid result for "ePlugInCategory_None".
TEST (AaxDescription, CategorySettingsMapToTheirValues)
{
    const std::pair<const char*, int> cases[] = {
        { "AAX_ePlugInCategory_Dynamics", dynamicsCategory },
        { "ePlugInCategory_Dynamics", dynamicsCategory },
        { "2", dynamicsCategory },
        { "ePlugInCategory_None", 0 },
        { "ePlugInCategory_EQ", 1 },
        { "ePlugInCategory_Effect", 0x2000 },
        { "AAX_ePlugInCategory_Loud", -1 },
        { "Dynamics", -1 },
        { "", -1 },
    };
    for (const auto& [setting, value] : cases)
        EXPECT_EQ (categoryForSetting (setting), value) << setting;
}

// The components follow the layouts the processor accepts.
class StereoOutProcessor : public QuillfernAudioProcessor
{
public:
    // Accepts stereo output from an input of at most two channels. Mono to stereo passes and mono
    // to mono is refused, which tells this processor's components apart from the plug-in's own
    // pair.
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
               && layouts.getMainInputChannelSet().size() <= 2;
    }
};

TEST (AaxDescription, ComponentsFollowTheProcessorsLayouts)
{
    StereoOutProcessor processor;
    // Describes the processor passed in, not the shared description, so the override above decides
    // which components appear.
    const auto d = describe (processor);

    ASSERT_EQ (d.components.size(), 2u);
    EXPECT_EQ (d.components[0].input.name, "Mono");
    EXPECT_EQ (d.components[1].input.name, "Stereo");
    for (const auto& c : d.components)
        EXPECT_EQ (c.output.name, "Stereo");
}

TEST (AaxDescription, JsonHoldsTheSameItems)
{
    const auto& d = plugin();
    // Goes through text and back, so the checks see what a reader of the JSON would. Text that
    // fails to parse gives a void value, which the next line catches.
    const auto json = juce::JSON::parse (toJson (d));
    ASSERT_TRUE (json.isObject());

    EXPECT_EQ (json["effectIdentifier"].toString(), d.effectIdentifier);
    EXPECT_EQ (json["manufacturer"].toString(), d.manufacturer);
    EXPECT_EQ (json["packageNames"], juce::var (d.packageNames));
    EXPECT_EQ (static_cast<int> (json["packageVersion"]), d.packageVersion);
    EXPECT_EQ (json["effectNames"], juce::var (d.effectNames));
    EXPECT_EQ (static_cast<int> (json["category"]["value"]), d.category);
    EXPECT_EQ (json["category"]["setting"].toString(), d.categorySetting);
    // An empty page table path must not come back as an empty string: only a null or absent item
    // reads as void.
    EXPECT_TRUE (json["pageTableFile"].isVoid());
    EXPECT_TRUE (static_cast<bool> (json["audioSuite"]));

    // getArray gives null when the item is not an array, hence the check before it is
    // dereferenced. The pointer refers to data held by json, which must outlive it.
    const auto* parameters = json["parameters"].getArray();
    ASSERT_NE (parameters, nullptr);
    ASSERT_EQ (static_cast<size_t> (parameters->size()), d.parameters.size());
    for (size_t i = 0; i < d.parameters.size(); ++i)
    {
        const auto& p = parameters->getReference (static_cast<int> (i));
        EXPECT_EQ (p["id"].toString(), d.parameters[i].id);
        EXPECT_EQ (p["name"].toString(), d.parameters[i].name);
    }

    const auto* components = json["components"].getArray();
    ASSERT_NE (components, nullptr);
    ASSERT_EQ (static_cast<size_t> (components->size()), d.components.size());
    for (size_t i = 0; i < d.components.size(); ++i)
    {
        const auto& c = components->getReference (static_cast<int> (i));
        const auto& expected = d.components[i];
        EXPECT_EQ (c["input"]["name"].toString(), expected.input.name);
        EXPECT_EQ (static_cast<int> (c["input"]["channels"]), expected.input.numChannels);
        EXPECT_EQ (c["output"]["name"].toString(), expected.output.name);
        EXPECT_EQ (static_cast<int> (c["output"]["channels"]), expected.output.numChannels);
        // The native id is checked both as a number and as text; the other ids below are compared
        // through their text alone.
        EXPECT_EQ (static_cast<int> (c["nativeId"]["code"]), expected.nativeId);
        EXPECT_EQ (c["nativeId"]["text"].toString(), fourCharText (expected.nativeId));
        EXPECT_EQ (c["audioSuiteId"]["text"].toString(), fourCharText (expected.audioSuiteId));
        EXPECT_EQ (c["manufacturerId"]["text"].toString(), fourCharText (expected.manufacturerId));
        EXPECT_EQ (c["productId"]["text"].toString(), fourCharText (expected.productId));
        EXPECT_EQ (static_cast<bool> (c["canBypass"]), expected.canBypass);
        EXPECT_EQ (static_cast<bool> (c["usesOwnEditor"]), expected.usesOwnEditor);
        EXPECT_EQ (static_cast<bool> (c["multiMono"]), expected.multiMono);
    }
}

} // namespace
