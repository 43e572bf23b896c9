#pragma once

#include "engine/QuillfernAudioProcessor.h"

// The plug-in as hosts load it: the effect with its editor. The effect alone
// (QuillfernAudioProcessor) has no window, so that tools which only render
// link it without the editor and its pictures.
class QuillfernPlugin final : public QuillfernAudioProcessor
{
public:
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
};
