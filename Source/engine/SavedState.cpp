// The saved state: the three parameter values as a small XML block in the
// framework's XML-in-memory-block layout. Stored projects depend on these
// bytes, so the names and the attributes' order never change.

#include "engine/SavedState.h"

#include "engine/FloatingPointGuard.h"

#include <cmath>

namespace
{
// An attribute's number, or `fallback` when the attribute is absent.
double numberAttribute (const std::optional<juce::String>& text, double fallback)
{
    return text ? quillfern::readStateNumber (*text) : fallback;
}

// Project files are untrusted: a "nan" reads as the 0.0 that any other
// text which is not a number gives, and values outside the range (huge
// ones and infinities included) are brought into it before narrowing.
float restoredKnobValue (const std::optional<juce::String>& text, float current)
{
    const auto value = numberAttribute (text, static_cast<double> (current));
    return std::isnan (value) ? 0.0f : static_cast<float> (juce::jlimit (0.0, 1.0, value));
}
} // namespace

void QuillfernAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const quillfern::ScopedFloatingPointGuard floatingPointGuard;
    juce::XmlElement xml (quillfern::stateNames::root);
    xml.setAttribute (quillfern::stateNames::enable, enableParam->get() ? 1 : 0);
    xml.setAttribute (quillfern::stateNames::depth, static_cast<double> (depthParam->get()));
    xml.setAttribute (quillfern::stateNames::snap, static_cast<double> (snapParam->get()));
    copyXmlToBinary (xml, destData);
}

void QuillfernAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const quillfern::ScopedFloatingPointGuard floatingPointGuard;
    // A block that is not well-formed, or not ours, changes nothing.
    const auto reading = quillfern::readSavedState (data, sizeInBytes);
    if (reading.verdict == quillfern::StateReading::Verdict::ours)
        quillfern::applyStateAttributes (*this, reading.attributes);
}

namespace quillfern
{

void applyStateAttributes (QuillfernAudioProcessor& processor, const StateAttributes& attributes)
{
    // Each assignment notifies the host only when the value changes.
    const auto enable = numberAttribute (attributes.enable, processor.enableParam->get() ? 1.0 : 0.0);
    *processor.enableParam = (enable != 0.0);
    *processor.depthParam = restoredKnobValue (attributes.depth, processor.depthParam->get());
    *processor.snapParam = restoredKnobValue (attributes.snap, processor.snapParam->get());
}

} // namespace quillfern
