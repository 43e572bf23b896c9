#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quillfern
{

// The rule for a knob value that is not a number, wherever it comes from (a
// host's type-in box parsing "nan", a broken automation lane): NaN reads as
// 0, as in a saved state; infinities are brought into 0..1 like any value
// out of range.
inline float saneKnobValue (float value) noexcept
{
    return value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f;
}

// Depth and Snap: 0 to 1 in steps of 0.001, while the text a host shows keeps
// the two decimals derived from the range the parameter was built with. A
// value that is not a number, written by a host, is replaced by the rule's.
class KnobParameter : public juce::AudioParameterFloat
{
public:
    KnobParameter (const char* id, const char* parameterName, float defaultValue);

protected:
    void valueChanged (float newValue) override;
};

} // namespace quillfern
