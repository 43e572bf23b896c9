#pragma once

#include "editor/CustomLookAndFeel.h"
#include "engine/QuillfernAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The plug-in window: a picture of the box with two film-strip knobs, the lit
// Enable button, the knob values, and the badge that announces a new version.
// Controls write the parameters at once; a 50 ms poll copies the parameters
// back, so automation and restored state show without any listener.
class QuillfernAudioProcessorEditor : public juce::AudioProcessorEditor,
                                      public juce::Slider::Listener,
                                      public juce::Timer,
                                      public juce::Button::Listener
{
public:
    explicit QuillfernAudioProcessorEditor (QuillfernAudioProcessor& owner);
    ~QuillfernAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // The host's scale, or the desktop's where the host gives none.
    void setScaleFactor (float newScale) override;

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;

    void timerCallback() override;

    void buttonClicked (juce::Button* button) override;

private:
    juce::AudioParameterFloat* getParameterForSlider (juce::Slider* slider);
    juce::AudioParameterBool* getParameterForButton (juce::Button* button);

    // The About box, or first the offer of a newer version (Dialogs.cpp).
    void showAboutOrNewVersionDialog();
    void showAboutBox (const juce::String& title, const juce::String& text);
    static void newVersionDialogEnded (int result, juce::Component::SafePointer<QuillfernAudioProcessorEditor> editor,
                                       juce::String aboutTitle, juce::String aboutText);
    static void aboutBoxEnded (int result, juce::Component::SafePointer<QuillfernAudioProcessorEditor> editor);

    QuillfernAudioProcessor& audioProcessor;

    juce::Slider* depthSlider = nullptr;
    std::unique_ptr<CustomLookAndFeel_DepthSlider> depthLookAndFeel;
    juce::Slider* snapSlider = nullptr;
    std::unique_ptr<CustomLookAndFeel_SnapSlider> snapLookAndFeel;
    juce::ToggleButton* enableButton = nullptr;
    std::unique_ptr<CustomLookAndFeel_BypassBtn> bypassLookAndFeel;
    juce::ImageButton logoButton;
    juce::ImageButton notificationButton;
    std::unique_ptr<CustomLookAndFeel_NoticationBtn> notificationLookAndFeel;
    std::unique_ptr<juce::AlertWindow> newVersionWindow;
    std::unique_ptr<juce::AlertWindow> aboutWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillfernAudioProcessorEditor)
};
