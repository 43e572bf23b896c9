// The plug-in as the standalone app and every format run it, in a host that
// unmasks invalid operations, divisions by zero and overflows: processing,
// saved state, and the editor opening, painting at 1x and 2x on screen and
// off, following the host's changes, and closing, all without a trap (a trap
// ends this program, naming the case).
#include "editor/EditorHarness.h"
#include "editor/QuillfernPlugin.h"
#include "support/UnmaskedTraps.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace quillfern::test;

// Drives the plug-in through processing, state saving and the life of its editor while
// floating-point traps are unmasked. Each test creates its trap scope first, so the plug-in is
// built and destroyed inside it, and renames the current step before running it. Parameter
// settings and signals come from shared lists, and every signal is copied into a new buffer for
// each call. In the editor test the message loop has to run after a change before the window can
// follow it.
std::unique_ptr<QuillfernPlugin> preparedPlugin()
{
    auto plugin = std::make_unique<QuillfernPlugin>();
    plugin->setRateAndBufferSizeDetails (48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);
    return plugin;
}

// Parameters are found by position: 0 is enable, 1 depth, 2 snap. The values are normalised, from
// 0 to 1, so a change in the plug-in's parameter order has to be repeated here.
void apply (QuillfernPlugin& plugin, const TrapSetting& s)
{
    plugin.getParameters()[0]->setValueNotifyingHost (s.enable);
    plugin.getParameters()[1]->setValueNotifyingHost (s.depth);
    plugin.getParameters()[2]->setValueNotifyingHost (s.snap);
}

template <typename Sample>
juce::AudioBuffer<Sample> bufferOf (const TrapSignal& signal, int numChannels)
{
    // The first channel sets the length for all, so the signal needs at least numChannels
    // channels, none shorter than the first.
    juce::AudioBuffer<Sample> buffer (numChannels, static_cast<int> (signal.channels[0].size()));
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, static_cast<Sample> (signal.channels[(size_t) c][(size_t) i]));
    return buffer;
}

TEST (UnmaskedTraps, ProcessorProcessesSavesAndRestoresWithoutATrap)
{
    ScopedUnmaskedTraps traps ("creating the plug-in");
    auto plugin = preparedPlugin();
    juce::MidiBuffer midi;

    for (const auto& setting : trapSettings())
        for (const auto& signal : trapSignals())
        {
            traps.now (signal.name + ", processor");
            apply (*plugin, setting);
            // Processing overwrites the buffer, so the double pass gets its own copy of the signal
            // instead of the float pass's output.
            auto single = bufferOf<float> (signal, 2);
            plugin->processBlock (single, midi);
            auto wide = bufferOf<double> (signal, 2);
            plugin->processBlock (wide, midi);
            // Turns each value into text of at most 16 characters and back. The result is dropped,
            // since only a trap in the conversions matters here.
            for (auto* parameter : plugin->getParameters())
                parameter->getValueForText (parameter->getText (parameter->getValue(), 16));
        }

    traps.now ("processor in mono, automated");
    auto mono = std::make_unique<QuillfernPlugin>();
    auto layout = mono->getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    // The layout must be accepted before prepareToPlay, so that the plug-in is prepared for one
    // channel and the one-channel blocks below fit it.
    ASSERT_TRUE (mono->setBusesLayout (layout));
    mono->prepareToPlay (44100.0, 512);
    for (const auto value : automationSweep())
    {
        mono->getParameters()[1]->setValueNotifyingHost (value);
        auto block = bufferOf<float> (trapSignals().front(), 1);
        mono->processBlock (block, midi);
    }

    traps.now ("processor saved state");
    juce::MemoryBlock state;
    // The state holds the last setting applied in the loop above and goes back into the same
    // stereo instance.
    plugin->getStateInformation (state);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    plugin->releaseResources();
}

TEST (UnmaskedTraps, EditorOpensPaintsFollowsTheHostAndClosesWithoutATrap)
{
    ScopedUnmaskedTraps traps ("opening the editor");
    auto plugin = preparedPlugin();
    // The pointer owns the editor and is declared after the plug-in, so even when an assertion
    // returns early the editor is deleted first.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);

    for (const auto scale : { 1.0f, 2.0f })
    {
        traps.now ("the editor at scale " + std::to_string (scale));
        editor->setScaleFactor (scale);
        for (const auto& setting : trapSettings())
        {
            apply (*plugin, setting);
            runMessageLoop (60); // the poll follows, the window repaints on screen
            snapshot (*editor, scale);
        }
        // Moves snap alone while the window is open, running the message loop after each value so
        // the editor can react before the next.
        for (const auto value : automationSweep())
        {
            plugin->getParameters()[2]->setValueNotifyingHost (value);
            runMessageLoop (20);
        }
    }

    traps.now ("closing the editor while the host changes a parameter");
    // No message loop runs between this change and the deletion, so anything the change has queued
    // is still pending when the editor goes. The run afterwards delivers it with the editor
    // already gone.
    plugin->getParameters()[1]->setValueNotifyingHost (0.7f);
    editor.reset();
    runMessageLoop (30);
}

} // namespace
