/*
 * Builds a description of the plug-in as an AAX host would see it and turns it into JSON.
 * describePlugin makes a temporary processor and hands it to describe, which collects names,
 * category and parameters, then tries the stem formats in pairs against the processor's bus
 * layouts; a pair the processor accepts becomes one component. toJson works from the finished
 * Description alone, so it needs no processor. The order of parameters and components carries
 * through to the JSON.
 */
#include "aax/AaxDescription.h"

#include <memory>
#include <optional>

namespace quillfern::aax
{
namespace
{
    using Layout = juce::AudioProcessor::BusesLayout;

    struct KnownStemFormat
    {
        // Points at a string literal, so nothing here owns or frees it.
        const char* name;
        juce::AudioChannelSet set;
    };

    // In the order the module offers them to the host.
    const std::vector<KnownStemFormat>& stemFormats()
    {
        using Set = juce::AudioChannelSet;
        // Built on the first call and shared afterwards. The 18 entries give describe 18 x 18 =
        // 324 pairs to try, and their order sets the order of the components.
        static const std::vector<KnownStemFormat> formats {
            { "Mono", Set::mono() },
            { "Stereo", Set::stereo() },
            { "LCR", Set::createLCR() },
            { "LCRS", Set::createLCRS() },
            { "Quad", Set::quadraphonic() },
            { "5.0", Set::create5point0() },
            { "5.1", Set::create5point1() },
            { "6.0", Set::create6point0() },
            { "6.1", Set::create6point1() },
            { "7.0 SDDS", Set::create7point0SDDS() },
            { "7.1 SDDS", Set::create7point1SDDS() },
            { "7.0 DTS", Set::create7point0() },
            { "7.1 DTS", Set::create7point1() },
            { "7.0.2", Set::create7point0point2() },
            { "7.1.2", Set::create7point1point2() },
            { "Ambisonics 1 ACN", Set::ambisonic (1) },
            { "Ambisonics 2 ACN", Set::ambisonic (2) },
            { "Ambisonics 3 ACN", Set::ambisonic (3) },
        };
        return formats;
    }

    // The module adds a bypass parameter of its own, since the processor has none.
    const Parameter masterBypass { "MasterBypassID", "Master Bypass" };

    // Hosts show at most this many characters of a parameter name.
    constexpr int maxParameterNameLength = 31;

#if defined(JucePlugin_AAXDisableAudioSuite) && JucePlugin_AAXDisableAudioSuite
    // Components still carry an AudioSuite id in this case; toJson writes null in its place.
    constexpr bool offersAudioSuite = false;
#else
    constexpr bool offersAudioSuite = true;
#endif

    juce::String parameterId (const juce::AudioProcessorParameter& parameter, int index)
    {
        // A parameter with an ID of its own keeps it. One without is known by its position, so its
        // ID changes when a parameter is inserted before it.
        if (auto* withId = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
            return withId->getParameterID();
        return juce::String (index);
    }

    // The layout the module would run a pair of main-bus formats in, or none
    // when the processor refuses the pair.
    std::optional<Layout> layoutForMainBuses (const juce::AudioProcessor& processor, const juce::AudioChannelSet& input,
                                              const juce::AudioChannelSet& output)
    {
        // Exactly one bus each way. JUCE refuses a layout whose bus counts differ from the
        // processor's, so a processor with a side-chain or a second output would yield no
        // components at all.
        Layout candidate;
        candidate.inputBuses.add (input);
        candidate.outputBuses.add (output);
        if (processor.checkBusesLayoutSupported (candidate))
            return candidate;
        return {};
    }

    // The channel count comes from the set, not the name: "5.1" gives 6 channels and "7.1.2" gives
    // 10.
    StemFormat stemFormat (const KnownStemFormat& format)
    {
        return { format.name, format.set.size() };
    }

    Component makeComponent (juce::AudioProcessor& processor, const Layout& layout, const KnownStemFormat& input,
                             const KnownStemFormat& output)
    {
        const auto& mainIn = layout.getMainInputChannelSet();
        const auto& mainOut = layout.getMainOutputChannelSet();

        Component component;
        component.manufacturerId = JucePlugin_AAXManufacturerCode;
        component.productId = JucePlugin_AAXProductId;
        component.input = stemFormat (input);
        component.output = stemFormat (output);
        // The build settings say what is disabled, so 0 means the feature is offered; multiMono
        // below is read the same way.
        component.canBypass = JucePlugin_AAXDisableBypass == 0;
        component.usesOwnEditor = processor.hasEditor();
        component.multiMono = JucePlugin_AAXDisableMultiMono == 0;
        // Two ids for each channel pair: the last argument picks the real-time one (false) or the
        // AudioSuite one (true).
        component.nativeId = processor.getAAXPluginIDForMainBusConfig (mainIn, mainOut, false);
        component.audioSuiteId = processor.getAAXPluginIDForMainBusConfig (mainIn, mainOut, true);
        return component;
    }

    juce::var codeJson (juce::int32 code)
    {
        // DynamicObject is reference-counted. The var made on return takes hold of it, so neither
        // this helper nor the ones below may delete it.
        auto* object = new juce::DynamicObject();
        object->setProperty ("code", code);
        object->setProperty ("text", fourCharText (code));
        return object;
    }

    juce::var stemJson (const StemFormat& format)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("name", format.name);
        object->setProperty ("channels", format.numChannels);
        return object;
    }

    // A void var is written as null, which keeps the key in the JSON when there is no text.
    juce::var textOrNull (const juce::String& text)
    {
        return text.isEmpty() ? juce::var() : juce::var (text);
    }

    juce::var componentJson (const Component& component, bool withAudioSuite)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("manufacturerId", codeJson (component.manufacturerId));
        object->setProperty ("productId", codeJson (component.productId));
        object->setProperty ("input", stemJson (component.input));
        object->setProperty ("output", stemJson (component.output));
        object->setProperty ("canBypass", component.canBypass);
        object->setProperty ("usesOwnEditor", component.usesOwnEditor);
        object->setProperty ("multiMono", component.multiMono);
        object->setProperty ("nativeId", codeJson (component.nativeId));
        // The key stays even without AudioSuite, so components have the same shape in either
        // build.
        object->setProperty ("audioSuiteId", withAudioSuite ? codeJson (component.audioSuiteId) : juce::var());
        return object;
    }
} // namespace

// Three spellings give the same value: "2", "ePlugInCategory_Dynamics" and
// "AAX_ePlugInCategory_Dynamics" all return 2. The names must match exactly, including case.
int categoryForSetting (const juce::String& setting)
{
    // The empty test matters: containsOnly is true for an empty string, which would then read as
    // 0, the value of "None". A minus sign is not a digit, so a negative number ends at -1 below.
    if (setting.isNotEmpty() && setting.containsOnly ("0123456789"))
        return setting.getIntValue();

    // The build system's order: the n-th name after "None" is bit n - 1.
    static const char* const names[] = { "None",       "EQ",           "Dynamics",     "PitchShift",     "Reverb",
                                         "Delay",      "Modulation",   "Harmonic",     "NoiseReduction", "Dither",
                                         "SoundField", "HWGenerators", "SWGenerators", "WrappedPlugin",  "Effect" };
    const juce::String prefix ("ePlugInCategory_");
    const auto name = setting.startsWith ("AAX_") ? setting.substring (4) : setting;
    if (! name.startsWith (prefix))
        return -1;

    // "None" needs its own case because a shift by -1 is undefined. "Dynamics" is at index 2 and
    // gives 1 << 1 = 2; "Effect" at index 14 gives 1 << 13 = 8192. New names must go at the end or
    // the later values move.
    for (int i = 0; i < juce::numElementsInArray (names); ++i)
        if (name.substring (prefix.length()) == names[i])
            return i == 0 ? 0 : 1 << (i - 1);
    return -1;
}

juce::String fourCharText (juce::int32 code)
{
    // Takes the bytes from the top down: 0x41424344 gives "ABCD". A zero byte adds no character,
    // so the text can be shorter than four and is empty for code 0.
    const auto bits = static_cast<juce::uint32> (code);
    juce::String text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += juce::String::charToString (static_cast<juce::juce_wchar> ((bits >> shift) & 0xffu));
    return text;
}

Description describe (juce::AudioProcessor& processor)
{
    Description description;
    description.effectIdentifier = QUILLFERN_AAX_IDENTIFIER;
    description.manufacturer = JucePlugin_Manufacturer;
    description.packageNames = { JucePlugin_Desc, JucePlugin_Name };
    description.packageVersion = JucePlugin_VersionCode;

    // The product name goes in front before duplicates are removed. The first of equal names is
    // kept, so it stays first even when the processor lists it too. Passing false makes the
    // comparison case-sensitive.
    description.effectNames = processor.getAlternateDisplayNames();
    description.effectNames.insert (0, JucePlugin_Name);
    description.effectNames.removeDuplicates (false);

    // The macro is expanded before it is quoted, so a name and a number both arrive as text. That
    // text is kept beside the value, so a category of -1 can be traced to its setting.
    description.categorySetting = JUCE_STRINGIFY (JucePlugin_AAXCategory);
    description.category = categoryForSetting (description.categorySetting);

    const auto& parameters = processor.getParameters();
    // The index passed here is the processor's own parameter index, which parameterId falls back
    // on.
    for (int i = 0; i < parameters.size(); ++i)
        description.parameters.push_back (
            { parameterId (*parameters[i], i), parameters[i]->getName (maxParameterNameLength) });
    // Comes after the processor's parameters, so the list is one longer than the processor's.
    description.parameters.push_back (masterBypass);

    // Input is the outer loop, and the pairs are ordered: Mono to Stereo and Stereo to Mono are
    // separate tries. A processor that accepts just equal input and output would give 18
    // components.
    for (const auto& in : stemFormats())
        for (const auto& out : stemFormats())
            if (const auto layout = layoutForMainBuses (processor, in.set, out.set))
                description.components.push_back (makeComponent (processor, *layout, in, out));

#ifdef JucePlugin_AAXPageTableFile
    description.pageTableFile = JucePlugin_AAXPageTableFile;
#endif
    description.audioSuite = offersAudioSuite;
    return description;
}

Description describePlugin()
{
    // The processor picks up this type while it is being constructed, so it must be set before
    // createPluginFilter and put back straight after; otherwise the next processor made would also
    // take itself for an AAX one. The Description holds its own strings and numbers and outlives
    // the processor.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return describe (*processor);
}

juce::String toJson (const Description& description)
{
    auto* root = new juce::DynamicObject();
    // Takes the first reference at once, so the raw root pointer stays valid until the text has
    // been made.
    const juce::var rootVar (root);

    root->setProperty ("effectIdentifier", description.effectIdentifier);
    root->setProperty ("manufacturer", description.manufacturer);
    root->setProperty ("packageNames", description.packageNames);
    root->setProperty ("packageVersion", description.packageVersion);
    root->setProperty ("effectNames", description.effectNames);

    auto* category = new juce::DynamicObject();
    category->setProperty ("setting", description.categorySetting);
    category->setProperty ("value", description.category);
    root->setProperty ("category", category);

    juce::Array<juce::var> parameters;
    for (const auto& parameter : description.parameters)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("id", parameter.id);
        object->setProperty ("name", parameter.name);
        parameters.add (object);
    }
    root->setProperty ("parameters", parameters);

    juce::Array<juce::var> components;
    // The AudioSuite choice belongs to the whole plug-in, so it is passed to each component rather
    // than stored in it.
    for (const auto& component : description.components)
        components.add (componentJson (component, description.audioSuite));
    root->setProperty ("components", components);

    root->setProperty ("pageTableFile", textOrNull (description.pageTableFile));
    root->setProperty ("audioSuite", description.audioSuite);
    return juce::JSON::toString (rootVar);
}

} // namespace quillfern::aax
