#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's controls are pictures: each class below replaces one drawing
// call of the framework's look-and-feel and inherits everything else.
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
};

// The Depth knob: one frame of its film strip, chosen by the knob's position.
class CustomLookAndFeel_DepthSlider : public CustomLookAndFeel
{
public:
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};

// The Snap knob: the same, from the Snap strip.
class CustomLookAndFeel_SnapSlider : public CustomLookAndFeel
{
public:
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};

// The Enable switch is an invisible click area over the button in the picture;
// the editor paints its lamp.
class CustomLookAndFeel_BypassBtn : public CustomLookAndFeel
{
public:
    void drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

// The new-version badge: a red disc with a white exclamation mark, whatever
// the button's image and state.
class CustomLookAndFeel_NoticationBtn : public CustomLookAndFeel
{
public:
    void drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton& button) override;
};
