/*
 * Builds the window's controls from the processor's parameters, paints the panel and keeps
 * controls and parameters in step. A user's change arrives in a listener callback, which finds the
 * parameter by the control's name and writes it. In the other direction the timer copies the
 * parameters into the controls without notifying, so the two paths never feed each other. The
 * constructor has to create the knobs and the Enable button before it sets the size, because
 * resized places them.
 */
#include "editor/QuillfernAudioProcessorEditor.h"
#include "engine/FloatingPointGuard.h"

#include "BinaryData.h"
#include "editor/DesktopScale.h"
#include "editor/EditorPictures.h"
#include "editor/RepaintFallback.h"
#include "editor/UiLanguage.h"

#include <cmath>

namespace
{
constexpr int editorWidth = 643;
constexpr int editorHeight = 403;
constexpr int pollPeriodMs = 50;

void setUpKnob (juce::Slider& knob, const juce::String& name, juce::Component& editor, juce::Slider::Listener& listener,
                juce::LookAndFeel& lookAndFeel)
{
    // The name is more than a label: getParameterForSlider finds the knob's parameter by comparing
    // it.
    knob.setName (name);
    editor.addAndMakeVisible (knob);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.addListener (&listener);
    knob.setRange (0.0, 1.0, 0.001);
    // A drag of 400 pixels covers the whole range, so 40 pixels move the value by 0.1.
    knob.setMouseDragSensitivity (400);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setDoubleClickReturnValue (true, 0.5);
    knob.setSliderSnapsToMousePosition (false);
    knob.setLookAndFeel (&lookAndFeel);
}

// The value below a knob, as a whole percentage with the fraction cut off. A
// value that is not a number (a host may write one; the parameter replaces it
// at once, but a poll can catch it) reads as 0, as everywhere else.
void drawValue (juce::Graphics& g, double value, float x)
{
    // 0.579 shows as 57. The test comes first because converting a NaN to an integer is undefined.
    const auto percent = std::isnan (value) ? 0 : static_cast<int> (value * 100.0);
    // `x` is the left edge of a box 50 wide; aligning to its right keeps the percent sign in place
    // as the digits change.
    g.drawText (juce::String (percent) + " %", juce::Rectangle<float> (x, 310.0f, 50.0f, 10.0f),
                juce::Justification::centredRight, true);
}
} // namespace

QuillfernAudioProcessorEditor::QuillfernAudioProcessorEditor (QuillfernAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner), audioProcessor (owner)
{
    // Japanese and Chinese texts need a face with their glyphs; the choice is
    // the process's default and stays after the window closes.
    quillfern::useTypefaceForLanguage (quillfern::preferredUiLanguage());

    // Controls are matched to parameters by type and ID. Painting, layout and the poll use the two
    // knobs and the Enable button without a null check, so the IDs and types here must agree with
    // those the processor registers.
    const auto parameters = audioProcessor.getParameters();
    for (auto* parameter : parameters)
    {
        if (auto* depth = dynamic_cast<juce::AudioParameterFloat*> (parameter);
            depth != nullptr && depth->paramID == "dbDepth")
        {
            auto* knob = new juce::Slider();
            // The look-and-feel has to exist before setUpKnob, which takes it by reference. The
            // knob only points to it; the editor owns it.
            depthLookAndFeel = std::make_unique<CustomLookAndFeel_DepthSlider>();
            setUpKnob (*knob, depth->name, *this, *this, *depthLookAndFeel);
            depthSlider = knob;
        }

        if (auto* snap = dynamic_cast<juce::AudioParameterFloat*> (parameter);
            snap != nullptr && snap->paramID == "dbRatio")
        {
            auto* knob = new juce::Slider();
            snapLookAndFeel = std::make_unique<CustomLookAndFeel_SnapSlider>();
            setUpKnob (*knob, snap->name, *this, *this, *snapLookAndFeel);
            snapSlider = knob;
        }

        if (auto* enable = dynamic_cast<juce::AudioParameterBool*> (parameter);
            enable != nullptr && enable->paramID == "dbEnable")
        {
            auto* button = new juce::ToggleButton();
            // getParameterForButton matches on this name.
            button->setName (enable->name);
            addAndMakeVisible (button);
            // Shown as on until the first poll brings the parameter's real state.
            button->setToggleState (true, juce::dontSendNotification);
            button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
            button->addListener (this);
            bypassLookAndFeel = std::make_unique<CustomLookAndFeel_BypassBtn>();
            button->setLookAndFeel (bypassLookAndFeel.get());
            button->setWantsKeyboardFocus (false);
            enableButton = button;
        }
    }

    addAndMakeVisible (notificationButton);
    notificationLookAndFeel = std::make_unique<CustomLookAndFeel_NoticationBtn>();
    notificationButton.setLookAndFeel (notificationLookAndFeel.get());
    notificationButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    notificationButton.setToggleState (true, juce::dontSendNotification);
    notificationButton.addListener (this);
    // Hidden until timerCallback sees that a new version has been found.
    notificationButton.setVisible (false);
    // Never shown (the look-and-feel draws the badge), but an image button
    // without a valid image draws nothing at all.
    const auto lit = juce::ImageCache::getFromMemory (BinaryData::bypassBtnOn_png, BinaryData::bypassBtnOn_pngSize);
    const auto clear = juce::Colour (0x00000000);
    // The first flag keeps the button from resizing itself to the image, so the bounds from
    // resized stand. The closing 0 makes the whole rectangle clickable, whatever the image's
    // transparency.
    notificationButton.setImages (false, false, false, lit, 1.0f, clear, lit, 1.0f, clear, lit, 1.0f, clear, 0.0f);

    logoButton.setName ("logo");
    addAndMakeVisible (logoButton);
    logoButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    logoButton.addListener (this);
    logoButton.setWantsKeyboardFocus (false);

    // Calls resized at once, so the controls must all exist by now.
    setSize (editorWidth, editorHeight);
    // Hosts that never set a scale get the desktop's from the start.
    setScaleFactor (1.0f);
    // Started last, since each tick reads and writes the controls made above.
    startTimer (pollPeriodMs);
}

void QuillfernAudioProcessorEditor::setScaleFactor (float newScale)
{
    const quillfern::ScopedFloatingPointGuard floatingPointGuard;
    // The base class gets the scale editorScaleFor returns, not the host's number directly. The
    // constructor takes the same path with 1.0.
    juce::AudioProcessorEditor::setScaleFactor (quillfern::editorScaleFor (
        audioProcessor.wrapperType, newScale, quillfern::desktopScale(), quillfern::frameworkScale()));
}

QuillfernAudioProcessorEditor::~QuillfernAudioProcessorEditor()
{
    const quillfern::ScopedFloatingPointGuard floatingPointGuard;
    // First of all, because a tick uses the controls deleted below.
    stopTimer();

    // No control may outlive, even briefly, the look-and-feel it points to.
    enableButton->setLookAndFeel (nullptr);
    logoButton.setLookAndFeel (nullptr);
    depthSlider->setLookAndFeel (nullptr);
    snapSlider->setLookAndFeel (nullptr);
    notificationButton.setLookAndFeel (nullptr);

    // Adding a child does not hand over ownership, so these three are deleted here. A component
    // leaves its parent as it is destroyed.
    delete enableButton;
    delete depthSlider;
    delete snapSlider;
}

void QuillfernAudioProcessorEditor::paint (juce::Graphics& g)
{
    const quillfern::ScopedFloatingPointGuard floatingPointGuard;
    // The pictures arrive already fitted to the device pixels, so taking the nearest pixel is
    // enough.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.fillAll (juce::Colour (0xff555555));
    g.setOpacity (1.0f);

    // What this paint and its knobs' paints draw, decoded side by side.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The picture a knob needs at its present position: at 0.5 the frame is 32, which at 2x lies
    // in piece 6, holding frames 30 to 34.
    const auto knobPicture = [scale] (const KnobStrip& strip, juce::Slider& slider)
    {
        const auto position = static_cast<float> (slider.valueToProportionOfLength (slider.getValue()));
        return stripPictureFor (strip, knobFrameAt (position), scale).resource;
    };
    // This has to precede the first PictureAtScale, which would otherwise decode its picture
    // alone. The lit button is included even while off, so that it is likely to be ready when
    // switched on.
    quillfern::pictures::decodeTogether (
        scale, { quillfern::pictures::background(), knobPicture (quillfern::pictures::depthStrip(), *depthSlider),
                 knobPicture (quillfern::pictures::snapStrip(), *snapSlider), quillfern::pictures::litButton() });
    PictureAtScale (g, quillfern::pictures::background()).drawAt (g, 0, 0);

    // The place matches the button's top-left corner in resized; move both together.
    if (enableButton->getToggleState())
        PictureAtScale (g, quillfern::pictures::litButton()).drawAt (g, 50, 28);

    // Kept so that the context's font can be put back after the values are drawn.
    const auto font = g.getCurrentFont();
    g.setFont (font.withHeight (20.0f));
    g.setColour (juce::Colour (0xff000000));
    drawValue (g, depthSlider->getValue(), 150.0f);
    drawValue (g, snapSlider->getValue(), 447.0f);
    g.setFont (font);
}

void QuillfernAudioProcessorEditor::resized()
{
    const quillfern::ScopedFloatingPointGuard floatingPointGuard;
    // Fixed places in editor pixels, laid out for the background picture. The badge covers the
    // logo's top-left corner; buttonClicked treats both alike, so it does not matter which of them
    // takes the click.
    enableButton->setBounds (50, 28, 47, 47);
    logoButton.setBounds (403, 24, 198, 49);
    depthSlider->setBounds (76, 114, 193, 193);
    snapSlider->setBounds (373, 114, 193, 193);
    notificationButton.setBounds (403, 24, 24, 24);
}

void QuillfernAudioProcessorEditor::timerCallback()
{
    const quillfern::ScopedFloatingPointGuard floatingPointGuard;
    // Without dontSendNotification each copy would come back through the listener callbacks and be
    // written to the parameters as if the user had made the change.
    enableButton->setToggleState (audioProcessor.enableParam->get(), juce::dontSendNotification);
    depthSlider->setValue (static_cast<double> (audioProcessor.depthParam->get()), juce::dontSendNotification);
    snapSlider->setValue (static_cast<double> (audioProcessor.snapParam->get()), juce::dontSendNotification);

    // A hidden window skips the badge and the repaint, but its controls have already been brought
    // up to date above.
    if (isShowing())
    {
        notificationButton.setVisible (audioProcessor.newVersionAvailable.load());
        // The whole editor is repainted because the percentages and the lit button are drawn by
        // its own paint, not by the controls.
        repaint();
        quillfern::performPendingRepaints (*this);
    }
}

// Returns the first parameter whose name equals the knob's, or null if none does or if it is not a
// float parameter. Names must therefore differ between parameters, and one longer than 100
// characters would be cut and no longer match.
juce::AudioParameterFloat* QuillfernAudioProcessorEditor::getParameterForSlider (juce::Slider* slider)
{
    const auto parameters = audioProcessor.getParameters();
    for (auto* parameter : parameters)
        if (parameter->getName (100) == slider->getName())
            return dynamic_cast<juce::AudioParameterFloat*> (parameter);
    return nullptr;
}

// The same search by name for a button, with null for a match that is not a bool parameter.
juce::AudioParameterBool* QuillfernAudioProcessorEditor::getParameterForButton (juce::Button* button)
{
    const auto parameters = audioProcessor.getParameters();
    for (auto* parameter : parameters)
        if (parameter->getName (100) == button->getName())
            return dynamic_cast<juce::AudioParameterBool*> (parameter);
    return nullptr;
}

void QuillfernAudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    const quillfern::ScopedFloatingPointGuard floatingPointGuard;
    // Opens the gesture that sliderDragEnded closes. The host takes everything between the two as
    // one change, so the calls must stay paired.
    if (auto* parameter = getParameterForSlider (slider))
        parameter->beginChangeGesture();
}

void QuillfernAudioProcessorEditor::sliderDragEnded (juce::Slider* slider)
{
    const quillfern::ScopedFloatingPointGuard floatingPointGuard;
    if (auto* parameter = getParameterForSlider (slider))
        parameter->endChangeGesture();
}

void QuillfernAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    const quillfern::ScopedFloatingPointGuard floatingPointGuard;
    auto* parameter = getParameterForSlider (slider);
    if (parameter == nullptr)
        return;

    // Assigning to the parameter also tells the host, so automation can record the move.
    if (slider == depthSlider)
        *parameter = static_cast<float> (depthSlider->getValue());
    if (slider == snapSlider)
        *parameter = static_cast<float> (snapSlider->getValue());
}

void QuillfernAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    const quillfern::ScopedFloatingPointGuard floatingPointGuard;
    // These two have no parameter behind them and are dealt with before the search by name.
    if (button == &logoButton || button == &notificationButton)
    {
        showAboutOrNewVersionDialog();
        return;
    }

    auto* parameter = getParameterForButton (button);
    if (parameter != nullptr && button == enableButton)
    {
        // A toggle button flips before it calls its listeners, so this is already the new state.
        const auto on = enableButton->getToggleState();
        // A click has no drag around it, so it opens and closes a gesture of its own.
        parameter->beginChangeGesture();
        *parameter = on;
        parameter->endChangeGesture();
    }
}
