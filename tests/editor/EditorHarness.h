#pragma once

#include "support/LoopbackHttpServer.h"
#include "support/PictureDifference.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillfern::test
{

// The editor's window as the framework would draw it, off screen, at a display
// scale (device pixels per editor pixel).
juce::Image snapshot (juce::Component& component, float scale = 1.0f);

// One 193 x 193 frame of a knob strip.
juce::Image stripFrame (const char* png, int pngSize, int frame);

// What the host hears from the processor: gestures and value changes, in order.
class HostRecorder : public juce::AudioProcessorListener
{
public:
    explicit HostRecorder (juce::AudioProcessor& processorToWatch);
    ~HostRecorder() override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    struct Event
    {
        enum Kind
        {
            begin,
            change,
            end
        } kind;
        int index;
        float value;
    };
    std::vector<Event> events;

private:
    juce::AudioProcessor& processor;
};

// What a component asks to have repainted, recorded without a screen: the
// areas its children and itself invalidate. Owned by the component.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    static RepaintRecorder& attachTo (juce::Component& component);

    void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, false); }
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override {}

    juce::RectangleList<int> invalidated;

private:
    explicit RepaintRecorder (juce::Component& component) : owner (component) {}
    juce::Component& owner;
};

// Mouse events as the framework delivers them to a control.
juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> position, juce::Point<float> downPosition,
                          int clicks = 1, bool dragged = false);

// Lets the message loop run: timers, posted clicks and dialog callbacks.
void runMessageLoop (int milliseconds);

// An update server that reports a newer version (status 202) after `delayMs`.
std::unique_ptr<LoopbackHttpServer> newerVersionServer (int delayMs = 0);

// Runs the message loop until `done` holds or `milliseconds` have passed.
bool runMessageLoopUntil (const std::function<bool()>& done, int milliseconds = 3000);

} // namespace quillfern::test
