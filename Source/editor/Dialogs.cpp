// The editor's two dialogs: the About box and the offer of a newer version.
// Neither blocks the host: each ends in a completion handler, which must do
// nothing once the window that opened it has closed.
#include "editor/DialogTexts.h"
#include "editor/QuillfernAudioProcessorEditor.h"
#include "editor/UiLanguage.h"
#include "editor/WebBrowser.h"

void QuillfernAudioProcessorEditor::showAboutOrNewVersionDialog()
{
    const auto language = quillfern::preferredUiLanguage();
    const auto about = quillfern::dialogs::aboutTexts (language);

    // Without a newer version the About box opens at once; with one, the offer comes first and the
    // About box follows if it is turned down.
    if (! audioProcessor.newVersionAvailable.load())
    {
        showAboutBox (about.title, about.text);
        return;
    }

    const auto offer = quillfern::dialogs::newVersionTexts (language);
    // The editor owns the window. The false that ends enterModalState tells JUCE not to delete it
    // on dismissal, which would free it twice.
    newVersionWindow = std::make_unique<juce::AlertWindow> (offer.title, offer.message,
                                                            juce::MessageBoxIconType::WarningIcon, nullptr);
    newVersionWindow->addButton (offer.yesButton, 1);
    newVersionWindow->addButton (offer.noButton, 2);
    // This function has returned by the time the handler runs, so the About texts are captured by
    // value. The SafePointer becomes null if the editor is destroyed first.
    newVersionWindow->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [editor = juce::Component::SafePointer<QuillfernAudioProcessorEditor> (this), about] (int result)
            { newVersionDialogEnded (result, editor, about.title, about.text); }),
        false);
    newVersionWindow->grabKeyboardFocus();
}

void QuillfernAudioProcessorEditor::showAboutBox (const juce::String& title, const juce::String& text)
{
    aboutWindow =
        std::make_unique<juce::AlertWindow> (title, juce::String(), juce::MessageBoxIconType::NoIcon, nullptr);
    aboutWindow->addButton ("  OK  ", 1);
    aboutWindow->setMessage (text);
    aboutWindow->enterModalState (true,
                                  juce::ModalCallbackFunction::create (
                                      [editor = juce::Component::SafePointer<QuillfernAudioProcessorEditor> (this)] (
                                          int result) { aboutBoxEnded (result, editor); }),
                                  false);
    aboutWindow->grabKeyboardFocus();
}

// Called from a lambda that does not capture this, so it reaches the editor only through the
// SafePointer.
void QuillfernAudioProcessorEditor::newVersionDialogEnded (
    int result, juce::Component::SafePointer<QuillfernAudioProcessorEditor> editor, juce::String aboutTitle,
    juce::String aboutText)
{
    // The editor must be tested first, since the second test reads its member.
    if (editor == nullptr || editor->newVersionWindow == nullptr)
        return;

    // The window is hidden but stays in its member, so the object outlives this handler.
    editor->newVersionWindow->exitModalState (result);
    editor->newVersionWindow->setVisible (false);

    // 1 is the Yes button. The No button's 2, or 0 from the Escape key, goes on to the About box.
    if (result == 1)
    {
        quillfern::openInDefaultBrowser (quillfern::dialogs::makersTopPage());
        return;
    }

    editor->showAboutBox (aboutTitle, aboutText);
}

// With a single button there is no choice to act on, so the result is just passed on.
void QuillfernAudioProcessorEditor::aboutBoxEnded (int result,
                                                   juce::Component::SafePointer<QuillfernAudioProcessorEditor> editor)
{
    if (editor == nullptr || editor->aboutWindow == nullptr)
        return;

    editor->aboutWindow->exitModalState (result);
    editor->aboutWindow->setVisible (false);
}
