#include "editor/QuillfernPlugin.h"

#include "editor/QuillfernAudioProcessorEditor.h"

juce::AudioProcessorEditor* QuillfernPlugin::createEditor()
{
    return new QuillfernAudioProcessorEditor (*this);
}

bool QuillfernPlugin::hasEditor() const
{
    return true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuillfernPlugin();
}
