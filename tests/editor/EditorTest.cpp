// The editor as a user and a host see it: pixels after a poll, gestures from
// the controls, the badge, and many windows opened and closed.
#include "BinaryData.h"
#include "editor/EditorHarness.h"
#include "editor/QuillfernAudioProcessorEditor.h"
#include "support/LoopbackHttpServer.h"
#include "support/ProcessorFixture.h"
#include "support/UpdateServerSeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
using namespace quillfern::test;

juce::Image decode (const char* png, int size)
{
    return juce::ImageFileFormat::loadFrom (png, static_cast<size_t> (size));
}

const juce::Rectangle<int> depthKnobArea { 76, 114, 193, 193 };
const juce::Rectangle<int> snapKnobArea { 373, 114, 193, 193 };
const juce::Rectangle<int> litButtonArea { 50, 28, 47, 47 };

// What a readout must look like: the text drawn on the plate, under the knob.
juce::Image expectedReadout (const juce::String& text, float x, juce::Rectangle<int> knobArea, const juce::Image& knob)
{
    auto image =
        decode (BinaryData::background_png, BinaryData::background_pngSize).convertedToFormat (juce::Image::ARGB);
    juce::Graphics g (image);
    g.setFont (g.getCurrentFont().withHeight (20.0f));
    g.setColour (juce::Colours::black);
    g.drawText (text, juce::Rectangle<float> (x, 310.0f, 50.0f, 10.0f), juce::Justification::centredRight, true);
    g.drawImageAt (knob, knobArea.getX(), knobArea.getY());
    return image.getClippedImage ({ static_cast<int> (x) - 30, 296, 82, 36 });
}

struct Editor
{
    std::unique_ptr<QuillfernAudioProcessor> processor = makeProcessor (2);
    std::unique_ptr<QuillfernAudioProcessorEditor> editor =
        std::make_unique<QuillfernAudioProcessorEditor> (*processor);

    juce::Slider& depthKnob() { return dynamic_cast<juce::Slider&> (*editor->getChildComponent (1)); }
    juce::Slider& snapKnob() { return dynamic_cast<juce::Slider&> (*editor->getChildComponent (2)); }
    juce::Button& enableSwitch() { return dynamic_cast<juce::Button&> (*editor->getChildComponent (0)); }
    juce::Component& badge() { return *editor->getChildComponent (3); }
};

TEST (EditorWindow, HasTheFixedSizeAndItsControlsInOrder)
{
    Editor e;
    EXPECT_EQ (e.editor->getBounds(), juce::Rectangle<int> (0, 0, 643, 403));
    EXPECT_FALSE (e.editor->isResizable());

    const std::vector<std::pair<juce::String, juce::Rectangle<int>>> children { { "Enable", litButtonArea },
                                                                                { "Depth", depthKnobArea },
                                                                                { "Snap", snapKnobArea },
                                                                                { "", { 403, 24, 24, 24 } },
                                                                                { "logo", { 403, 24, 198, 49 } } };
    ASSERT_EQ (e.editor->getNumChildComponents(), static_cast<int> (children.size()));
    for (size_t i = 0; i < children.size(); ++i)
    {
        auto* child = e.editor->getChildComponent (static_cast<int> (i));
        EXPECT_EQ (child->getName(), children[i].first) << i;
        EXPECT_EQ (child->getBounds(), children[i].second) << i;
    }
    EXPECT_FALSE (e.badge().isVisible());
}

TEST (EditorWindow, FirstPollShowsTheDefaultsInPictures)
{
    Editor e;
    e.editor->timerCallback();
    const auto image = snapshot (*e.editor);

    const auto depthFrame = stripFrame (BinaryData::depthKnob_png, BinaryData::depthKnob_pngSize, 19);
    const auto snapFrame = stripFrame (BinaryData::snapKnob_png, BinaryData::snapKnob_pngSize, 38);
    EXPECT_EQ (maxDifference (image, depthKnobArea, depthFrame), 0);
    EXPECT_EQ (maxDifference (image, snapKnobArea, snapFrame), 0);
    EXPECT_EQ (
        maxDifference (image, litButtonArea, decode (BinaryData::bypassBtnOn_png, BinaryData::bypassBtnOn_pngSize)), 0);
    EXPECT_EQ (maxDifference (image, { 120, 296, 82, 36 }, expectedReadout ("30 %", 150.0f, depthKnobArea, depthFrame)),
               0);
    EXPECT_EQ (maxDifference (image, { 417, 296, 82, 36 }, expectedReadout ("60 %", 447.0f, snapKnobArea, snapFrame)),
               0);

    // Switched off, the button is the background's unlit one.
    *e.processor->enableParam = false;
    e.editor->timerCallback();
    const auto unlit =
        decode (BinaryData::background_png, BinaryData::background_pngSize).getClippedImage (litButtonArea);
    EXPECT_EQ (maxDifference (snapshot (*e.editor), litButtonArea, unlit), 0);
}

struct ValueCase
{
    float value;
    const char* text;
    int frame;
};

class EditorValues : public ::testing::TestWithParam<ValueCase>
{
};

// The fraction is cut off, in double precision, and the frame is the value's
// 1/64 band; 1.0 alone shows the last frame.
TEST_P (EditorValues, ReadoutAndKnobFrameFollowTheParameter)
{
    const auto c = GetParam();
    Editor e;
    *e.processor->depthParam = c.value;
    *e.processor->snapParam = c.value;
    e.editor->timerCallback();
    const auto image = snapshot (*e.editor);

    const auto depthFrame = stripFrame (BinaryData::depthKnob_png, BinaryData::depthKnob_pngSize, c.frame);
    const auto snapFrame = stripFrame (BinaryData::snapKnob_png, BinaryData::snapKnob_pngSize, c.frame);
    EXPECT_EQ (maxDifference (image, depthKnobArea, depthFrame), 0);
    EXPECT_EQ (maxDifference (image, snapKnobArea, snapFrame), 0);
    EXPECT_EQ (maxDifference (image, { 120, 296, 82, 36 }, expectedReadout (c.text, 150.0f, depthKnobArea, depthFrame)),
               0);
    EXPECT_EQ (maxDifference (image, { 417, 296, 82, 36 }, expectedReadout (c.text, 447.0f, snapKnobArea, snapFrame)),
               0);
}

INSTANTIATE_TEST_SUITE_P (Truncation, EditorValues,
                          ::testing::Values (ValueCase { 0.0f, "0 %", 0 }, ValueCase { 0.29f, "28 %", 18 },
                                             ValueCase { 0.58f, "57 %", 37 }, ValueCase { 0.499f, "49 %", 31 },
                                             ValueCase { 0.5f, "50 %", 32 }, ValueCase { 0.999f, "99 %", 63 },
                                             ValueCase { 1.0f, "100 %", 64 }),
                          [] (const ::testing::TestParamInfo<ValueCase>& caseInfo) {
                              return "Value"
                                     + std::to_string (static_cast<int> (caseInfo.param.value * 1000.0f + 0.5f));
                          });

// A value that is not a number can sit in a knob for one tick (the parameter
// replaces it at once); the window shows it as 0, like the engine, and draws
// a whole frame.
TEST (EditorValues, NotANumberReadsAsZero)
{
    Editor e;
    e.editor->timerCallback();
    e.depthKnob().setValue (std::numeric_limits<double>::quiet_NaN(), juce::dontSendNotification);
    e.snapKnob().setValue (std::numeric_limits<double>::quiet_NaN(), juce::dontSendNotification);
    ASSERT_TRUE (std::isnan (e.depthKnob().getValue()));
    const auto image = snapshot (*e.editor);

    const auto depthFrame = stripFrame (BinaryData::depthKnob_png, BinaryData::depthKnob_pngSize, 0);
    const auto snapFrame = stripFrame (BinaryData::snapKnob_png, BinaryData::snapKnob_pngSize, 0);
    EXPECT_EQ (maxDifference (image, depthKnobArea, depthFrame), 0);
    EXPECT_EQ (maxDifference (image, snapKnobArea, snapFrame), 0);
    EXPECT_EQ (maxDifference (image, { 120, 296, 82, 36 }, expectedReadout ("0 %", 150.0f, depthKnobArea, depthFrame)),
               0);
    EXPECT_EQ (maxDifference (image, { 417, 296, 82, 36 }, expectedReadout ("0 %", 447.0f, snapKnobArea, snapFrame)),
               0);
}

// A knob of another height than the committed strips' frames: the frame
// drawn is always a whole one, the last whole one at the strip's end.
TEST (KnobStrip, FrameNeverRunsPastTheStripsEnd)
{
    const auto strip = decode (BinaryData::depthKnob_png, BinaryData::depthKnob_pngSize);
    ASSERT_EQ (strip.getHeight(), 65 * 193);
    const struct
    {
        int height;
        float position;
        int offset;
    } cases[] = {
        { 193, 1.0f, 64 * 193 }, // the last frame, exactly at the end
        { 193, 0.5f, 32 * 193 },
        { 195, 1.0f, 65 * 193 - 195 }, // 64 x 195 would run 130 rows past the end
        { 195, 0.99f, 63 * 195 },      // still inside
        { 200, 1.0f, 65 * 193 - 200 }, // starts past the end
        { 193, std::numeric_limits<float>::quiet_NaN(), 0 },
    };

    const auto backdrop = juce::Colour (0xffff00ff);
    juce::Slider slider;
    CustomLookAndFeel_DepthSlider lookAndFeel;
    for (const auto& c : cases)
    {
        juce::Image drawn (juce::Image::ARGB, 193, c.height, true);
        {
            juce::Graphics g (drawn);
            g.fillAll (backdrop);
            lookAndFeel.drawRotarySlider (g, 0, 0, 193, c.height, c.position, 0.0f, 0.0f, slider);
        }
        juce::Image expected (juce::Image::ARGB, 193, c.height, true);
        {
            juce::Graphics g (expected);
            g.fillAll (backdrop);
            g.drawImageAt (strip.getClippedImage ({ 0, c.offset, 193, c.height }), 0, 0);
        }
        EXPECT_EQ (maxDifference (drawn, { 0, 0, 193, c.height }, expected), 0) << c.height << " at " << c.position;
    }
}

// Counts the change callbacks a control sends to its listeners.
struct CallbackCounter : juce::Slider::Listener, juce::Button::Listener
{
    int count = 0;
    void sliderValueChanged (juce::Slider*) override { ++count; }
    void buttonClicked (juce::Button*) override { ++count; }
};

// The poll sets the controls without notifying anyone: a notifying write would
// reach the editor's own listeners, and through them the host.
TEST (EditorPoll, AutomationShowsWithinOneTickAndIsNeverSentBack)
{
    Editor e;
    runMessageLoop (120);
    HostRecorder host (*e.processor);
    CallbackCounter depthCallbacks, snapCallbacks, enableCallbacks;
    e.depthKnob().addListener (&depthCallbacks);
    e.snapKnob().addListener (&snapCallbacks);
    e.enableSwitch().addListener (&enableCallbacks);

    e.processor->depthParam->setValueNotifyingHost (0.8f);
    e.processor->snapParam->setValueNotifyingHost (0.25f);
    e.processor->enableParam->setValueNotifyingHost (0.0f);
    const auto changesFromAutomation = host.events.size();
    EXPECT_TRUE (runMessageLoopUntil (
        [&] {
            return e.depthKnob().getValue() == 0.8 && e.snapKnob().getValue() == 0.25
                   && ! e.enableSwitch().getToggleState();
        }));
    runMessageLoop (60);

    EXPECT_EQ (host.events.size(), changesFromAutomation);
    EXPECT_EQ (depthCallbacks.count, 0);
    EXPECT_EQ (snapCallbacks.count, 0);
    EXPECT_EQ (enableCallbacks.count, 0);
    e.depthKnob().removeListener (&depthCallbacks);
    e.snapKnob().removeListener (&snapCallbacks);
    e.enableSwitch().removeListener (&enableCallbacks);
}

TEST (EditorGestures, DraggingAKnobSendsOneGestureAroundGridValues)
{
    Editor e;
    e.editor->timerCallback();
    HostRecorder host (*e.processor);
    auto& knob = e.depthKnob();
    const juce::Point<float> down { 96.0f, 96.0f };

    knob.mouseDown (mouseAt (knob, down, down));
    for (int step = 1; step <= 20; ++step)
        knob.mouseDrag (mouseAt (knob, down.translated (0.0f, -3.3f * static_cast<float> (step)), down, 1, true));
    knob.mouseUp (mouseAt (knob, down.translated (0.0f, -66.0f), down, 1, true));

    ASSERT_GE (host.events.size(), 3u);
    EXPECT_EQ (host.events.front().kind, HostRecorder::Event::begin);
    EXPECT_EQ (host.events.back().kind, HostRecorder::Event::end);
    float previous = 0.3f;
    for (size_t i = 1; i + 1 < host.events.size(); ++i)
    {
        const auto& event = host.events[i];
        ASSERT_EQ (event.kind, HostRecorder::Event::change) << i;
        EXPECT_EQ (event.index, 1);
        EXPECT_NEAR (event.value * 1000.0f, std::round (event.value * 1000.0f), 1.0e-3f) << event.value;
        EXPECT_GT (event.value, previous);
        previous = event.value;
    }
    // 66 pixels of a 400-pixel range.
    EXPECT_NEAR (e.processor->depthParam->get(), 0.3f + 66.0f / 400.0f, 0.0015f);
}

TEST (EditorGestures, DoubleClickSetsHalfNotTheDefault)
{
    Editor e;
    e.editor->timerCallback();
    HostRecorder host (*e.processor);
    auto& knob = e.depthKnob();

    knob.mouseDoubleClick (mouseAt (knob, { 96.0f, 96.0f }, { 96.0f, 96.0f }, 2));

    EXPECT_FLOAT_EQ (e.processor->depthParam->get(), 0.5f);
    ASSERT_EQ (host.events.size(), 3u);
    EXPECT_EQ (host.events[0].kind, HostRecorder::Event::begin);
    EXPECT_EQ (host.events[2].kind, HostRecorder::Event::end);
}

TEST (EditorGestures, ClickingEnableSendsBeginOneChangeEnd)
{
    Editor e;
    e.editor->timerCallback();
    HostRecorder host (*e.processor);

    e.enableSwitch().triggerClick();
    runMessageLoop (30);

    ASSERT_EQ (host.events.size(), 3u);
    EXPECT_EQ (host.events[0].kind, HostRecorder::Event::begin);
    EXPECT_EQ (host.events[1].kind, HostRecorder::Event::change);
    EXPECT_EQ (host.events[1].index, 0);
    EXPECT_EQ (host.events[1].value, 0.0f);
    EXPECT_EQ (host.events[2].kind, HostRecorder::Event::end);
    EXPECT_FALSE (e.processor->enableParam->get());
}

// The click itself asks for the lamp's area to be repainted, and that paint
// leaves the lamp out: the user does not wait for the next tick.
TEST (EditorGestures, ClickingEnableRepaintsTheLampWithoutATick)
{
    Editor e;
    e.editor->timerCallback();
    e.editor->stopTimer();
    e.editor->setVisible (true);
    auto& repaints = RepaintRecorder::attachTo (*e.editor);
    runMessageLoop (30); // what showing the window asked for is not the click's
    repaints.invalidated.clear();

    e.enableSwitch().triggerClick();
    runMessageLoop (30);
    ASSERT_FALSE (e.processor->enableParam->get());

    EXPECT_TRUE (repaints.invalidated.containsRectangle (litButtonArea));
    const auto unlit =
        decode (BinaryData::background_png, BinaryData::background_pngSize).getClippedImage (litButtonArea);
    EXPECT_EQ (maxDifference (snapshot (*e.editor), litButtonArea, unlit), 0);
}

// The badge follows the update check's answer, but only in a window the user
// can see; a hidden window picks it up on its first tick once shown.
TEST (EditorBadge, AppearsOnTheFirstTickWhileShowing)
{
    const auto server = newerVersionServer (300);
    pointUpdateChecksAt (server->port());
    Editor shown;
    Editor hidden;

    shown.editor->addToDesktop (0);
    shown.editor->setVisible (true);
    shown.editor->timerCallback();
    EXPECT_FALSE (shown.badge().isVisible());

    runMessageLoopUntil ([&] { return shown.processor->newVersionAvailable && hidden.processor->newVersionAvailable; },
                         5000);
    pointUpdateChecksAt (1);
    ASSERT_TRUE (shown.processor->newVersionAvailable.load());
    ASSERT_TRUE (hidden.processor->newVersionAvailable.load());

    shown.editor->timerCallback();
    hidden.editor->timerCallback();
    EXPECT_TRUE (shown.badge().isVisible());
    EXPECT_FALSE (hidden.badge().isVisible());

    hidden.editor->addToDesktop (0);
    hidden.editor->setVisible (true);
    EXPECT_FALSE (hidden.badge().isVisible());
    hidden.editor->timerCallback();
    EXPECT_TRUE (hidden.badge().isVisible());

    // The disc and its mark, drawn by the editor's badge.
    const auto image = snapshot (*shown.editor);
    EXPECT_EQ (image.getPixelAt (403 + 3, 24 + 12), juce::Colour (0xffff0000));
    EXPECT_EQ (image.getPixelAt (403 + 12, 24 + 8), juce::Colour (0xffffffff));
    EXPECT_EQ (image.getPixelAt (403 + 12, 24 + 19), juce::Colour (0xffffffff));
    EXPECT_EQ (image.getPixelAt (403 + 12, 24 + 15), juce::Colour (0xffff0000));
}

// The three threads that touch what a window shows, at once: the audio thread
// processing, the host automating from a thread of its own, and the message
// thread polling and painting. The thread sanitizer runs this case.
TEST (EditorThreads, PollsAndPaintsWhileAudioRunsAndTheHostAutomates)
{
    Editor e;
    e.editor->addToDesktop (0);
    e.editor->setVisible (true);
    std::atomic<bool> stop { false };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> block (2, 256);
            juce::MidiBuffer midi;
            while (! stop)
            {
                block.clear();
                block.setSample (0, 0, 0.9f);
                e.processor->processBlock (block, midi);
            }
        });
    std::thread host (
        [&]
        {
            for (int i = 0; ! stop; ++i)
            {
                const auto x = static_cast<float> (i % 1000) / 1000.0f;
                e.processor->depthParam->setValueNotifyingHost (x);
                e.processor->snapParam->setValueNotifyingHost (1.0f - x);
                e.processor->enableParam->setValueNotifyingHost (i % 3 == 0 ? 0.0f : 1.0f);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

    // A number of ticks and paints rather than a time: under the sanitizer
    // one paint takes far longer.
    for (int tick = 0; tick < 20; ++tick)
    {
        runMessageLoop (60); // a little over one 50 ms tick
        snapshot (*e.editor);
    }
    stop = true;
    audio.join();
    host.join();

    // Once the host stops, the next poll shows where it stopped.
    e.editor->timerCallback();
    EXPECT_NEAR (e.depthKnob().getValue(), e.processor->depthParam->get(), 0.0005);
    EXPECT_NEAR (e.snapKnob().getValue(), e.processor->snapParam->get(), 0.0005);
    EXPECT_EQ (e.enableSwitch().getToggleState(), e.processor->enableParam->get());
}

// Each window detaches every look-and-feel before destroying it; under the
// address sanitizer a control touching a destroyed one fails here.
TEST (EditorLifetime, ManyWindowsOpenPaintAndClose)
{
    auto processor = makeProcessor (2);
    for (int i = 0; i < 40; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<QuillfernAudioProcessorEditor*> (editor.get()), nullptr);
        if (i % 2 == 0)
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
        runMessageLoop (i % 5 == 0 ? 60 : 1);
        snapshot (*editor);
        processor->editorBeingDeleted (editor.get());
    }
}

} // namespace
