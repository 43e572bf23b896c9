#pragma once

#include <juce_core/juce_core.h>

namespace quillfern::dialogs
{

// The texts of the About box and of the new-version offer, in the user's
// language: Japanese when the language tag starts with "ja", English otherwise.
struct AboutTexts
{
    juce::String title;
    juce::String text;
};

struct NewVersionTexts
{
    juce::String title;
    juce::String message;
    juce::String yesButton;
    juce::String noButton;
};

AboutTexts aboutTexts (const juce::String& languageTag);
NewVersionTexts newVersionTexts (const juce::String& languageTag);

// The maker's top page, opened when the user accepts the offer.
juce::URL makersTopPage();

} // namespace quillfern::dialogs
