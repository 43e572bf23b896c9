// The saved state: the three parameter values as a small XML block in the
// framework's XML-in-memory-block layout. Stored projects depend on these
// bytes, so the tag, the attribute names and their order never change.

#include "engine/QuillfernAudioProcessor.h"
#include "engine/SavedStateReader.h"

#include <cmath>

namespace
{
    const char* const rootTag = "MYPLUGINSETTINGS";
    const char* const enableAttribute = "dbEnable";
    const char* const depthAttribute = "dbDepth";
    const char* const snapAttribute = "dbRatio";

    // An attribute's number, or `fallback` when the attribute is absent.
    double numberAttribute (const juce::XmlElement& xml, const char* attribute, double fallback)
    {
        return xml.hasAttribute (attribute) ? quillfern::readStateNumber (xml.getStringAttribute (attribute)) : fallback;
    }

    // Project files are untrusted: a "nan" reads as the 0.0 that any other
    // text which is not a number gives, and values outside the range (huge
    // ones and infinities included) are brought into it before narrowing.
    float restoredKnobValue (const juce::XmlElement& xml, const char* attribute, float current)
    {
        const auto value = numberAttribute (xml, attribute, static_cast<double> (current));
        return std::isnan (value) ? 0.0f : static_cast<float> (juce::jlimit (0.0, 1.0, value));
    }
} // namespace

void QuillfernAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement xml (rootTag);
    xml.setAttribute (enableAttribute, enableParam->get() ? 1 : 0);
    xml.setAttribute (depthAttribute, static_cast<double> (depthParam->get()));
    xml.setAttribute (snapAttribute, static_cast<double> (snapParam->get()));
    copyXmlToBinary (xml, destData);
}

void QuillfernAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = quillfern::readSavedStateRoot (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (rootTag))
        return;

    // Each assignment notifies the host only when the value changes.
    const auto enable = numberAttribute (*xml, enableAttribute, enableParam->get() ? 1.0 : 0.0);
    *enableParam = (enable != 0.0);
    *depthParam = restoredKnobValue (*xml, depthAttribute, depthParam->get());
    *snapParam = restoredKnobValue (*xml, snapAttribute, snapParam->get());
}
