/*
 * The framework's factory function, and the window a host can ask for; the caller owns both
 * returned objects.
 */
#include "editor/QuillfernPlugin.h"

#include "editor/QuillfernAudioProcessorEditor.h"
#include "engine/FloatingPointGuard.h"

juce::AudioProcessorEditor* QuillfernPlugin::createEditor()
{
    // Still alive while the editor is constructed.
    const quillfern::ScopedFloatingPointGuard floatingPointGuard;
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
