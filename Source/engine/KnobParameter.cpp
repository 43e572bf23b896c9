#include "engine/KnobParameter.h"

#include <cmath>

namespace quillfern
{

KnobParameter::KnobParameter (const char* id, const char* parameterName, float defaultValue)
    : juce::AudioParameterFloat (id, parameterName, 0.0f, 1.0f, defaultValue)
{
    range = juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f, 1.0f);
}

void KnobParameter::valueChanged (float newValue)
{
    // The framework stores whatever it is given; store the rule's value
    // instead, through the host-facing setter (which calls back here with a
    // number, so this happens once). The audio thread applies the same rule
    // when it reads the value, so it never sees the moment in between.
    if (std::isnan (newValue))
        static_cast<juce::AudioProcessorParameter&> (*this).setValue (saneKnobValue (newValue));
}

} // namespace quillfern
