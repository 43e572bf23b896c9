#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// What the AAX build of the plug-in tells an AAX host about itself, worked out
// from the processor and the identity settings. Only the description: no AAX
// code is built here.
namespace quillfern::aax
{

// The AAX plug-in category "Dynamics".
constexpr int dynamicsCategory = 2;

// The category value of a build's AAX_CATEGORY setting as it reaches the code:
// a category name (with or without the "AAX_" prefix) or the number the build
// system already made of it; -1 when it is neither.
int categoryForSetting (const juce::String& setting);

// A four-character code as a number, its first character the most significant byte.
juce::String fourCharText (juce::int32 code);

struct StemFormat
{
    juce::String name;
    int numChannels = 0;
};

struct Component
{
    juce::int32 manufacturerId = 0;
    juce::int32 productId = 0;
    StemFormat input, output;
    bool canBypass = false;
    bool usesOwnEditor = false;
    bool multiMono = false;
    juce::int32 nativeId = 0;
    juce::int32 audioSuiteId = 0; // meaningful only when the AudioSuite variant is offered
};

struct Parameter
{
    juce::String id, name;
};

struct Description
{
    juce::String effectIdentifier;
    juce::String manufacturer;
    juce::StringArray packageNames;
    int packageVersion = 0;

    juce::StringArray effectNames;
    juce::String categorySetting;
    int category = -1;
    std::vector<Parameter> parameters;
    std::vector<Component> components;
    juce::String pageTableFile; // empty: none
    bool audioSuite = false;
};

Description describe (juce::AudioProcessor& processor);

// Describes a processor made the way the AAX module makes one, then destroys it.
Description describePlugin();

juce::String toJson (const Description& description);

} // namespace quillfern::aax
