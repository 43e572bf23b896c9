// The About box and the new-version offer, driven through the message loop as
// a user drives them: clicks on the product name or the badge, then buttons.
#include "editor/Credits.h"
#include "editor/DialogTexts.h"
#include "editor/EditorHarness.h"
#include "editor/QuillfernAudioProcessorEditor.h"
#include "support/BrowserSeam.h"
#include "support/LoopbackHttpServer.h"
#include "support/ProcessorFixture.h"
#include "support/UpdateServerSeam.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace quillfern::test;

// LANGUAGE, LC_ALL and LC_MESSAGES take precedence over LANG, so they are cleared first; otherwise
// the machine's own settings could override `locale`. The environment belongs to the whole process
// and is not restored, so each test that opens a dialog sets its language itself.
void useLanguage (const char* locale)
{
    unsetenv ("LANGUAGE");
    unsetenv ("LC_ALL");
    unsetenv ("LC_MESSAGES");
    setenv ("LANG", locale, 1);
}

// A processor whose update check has answered: newer version or not.
std::unique_ptr<QuillfernAudioProcessor> processorReporting (bool newerVersion)
{
    if (! newerVersion)
        return makeProcessor (2);

    const auto server = newerVersionServer();
    // The redirection comes before the processor is made, so that its check reaches this local
    // server, which has to live until the answer is in.
    pointUpdateChecksAt (server->port());
    auto processor = makeProcessor (2);
    runMessageLoopUntil ([&] { return processor->newVersionAvailable.load(); }, 5000);
    // The server ends with this function, so later checks are pointed away from its port.
    pointUpdateChecksAt (1);
    EXPECT_TRUE (processor->newVersionAvailable.load());
    return processor;
}

// Shows an editor on the desktop with its processor. The editor refers to the processor and so
// must go first: it is declared second, and the destructor resets it explicitly. A test may also
// reset `editor` early to play a host closing the window.
struct Window
{
    std::unique_ptr<QuillfernAudioProcessor> processor;
    std::unique_ptr<QuillfernAudioProcessorEditor> editor;

    explicit Window (bool newerVersion) : processor (processorReporting (newerVersion))
    {
        editor = std::make_unique<QuillfernAudioProcessorEditor> (*processor);
        editor->addToDesktop (0);
        editor->setVisible (true);
        // Clears the record of opened pages, so that what a test reads from it comes from this
        // window's clicks.
        forgetOpenedPages();
    }

    ~Window() { editor.reset(); }

    // Children are addressed by their index in the editor: 3 is the badge, 4 the product name. A
    // change in the order in which the editor adds its children breaks these tests.
    void click (int child)
    {
        // triggerClick posts a message instead of calling the handler directly, so the loop has to
        // run before a dialog can be looked for.
        dynamic_cast<juce::Button&> (*editor->getChildComponent (child)).triggerClick();
        runMessageLoop (40);
    }
    void clickProductName() { click (4); }
    void clickBadge() { click (3); }
};

// Null when nothing is modal, and also when the current modal component is not an alert window.
// Tests use it both to find a dialog and to show that none is left.
juce::AlertWindow* openDialog()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

// Collects the texts in child order. The comparisons depend on that order, and the snapshot test
// takes entry 1 as the offer's "No" button.
juce::StringArray buttonTexts (juce::AlertWindow& window)
{
    juce::StringArray texts;
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            texts.add (button->getButtonText());
    return texts;
}

// The button is found by its exact text, spaces included, as in "  OK  ". Running the loop
// afterwards delivers the dialog's completion, which may open the next dialog.
void press (juce::AlertWindow& window, const juce::String& button)
{
    window.triggerButtonClick (button);
    runMessageLoop (60);
}

TEST (DialogTexts, AboutTextHasItsEightLinesInBothLanguages)
{
    for (const auto* tag : { "en-US", "ja-JP", "zh-CN" })
    {
        const auto about = quillfern::dialogs::aboutTexts (tag);
        const auto lines = juce::StringArray::fromLines (about.text);
        ASSERT_EQ (lines.size(), 8) << tag;
        // Trimming the end would shorten the text if it finished with any white space, so equal
        // lengths rule out a trailing line feed.
        EXPECT_EQ (about.text.length(), about.text.trimEnd().length()) << "no line feed after line 8";
        EXPECT_EQ (lines[0], "Version:1.0.1");
        EXPECT_EQ (lines[1], "");
        EXPECT_EQ (lines[6], "");
        EXPECT_EQ (lines[7], juce::String::fromUTF8 (quillfern::credits::legalNotice)) << "the same notice in English";
        EXPECT_TRUE (lines[7].contains ("KORVIN-AUDIO") && lines[7].contains ("2024"));
    }

    const auto english = juce::StringArray::fromLines (quillfern::dialogs::aboutTexts ("en-US").text);
    EXPECT_TRUE (english[2].startsWith ("Sound design : "));
    EXPECT_TRUE (english[3].startsWith ("UI Design :  "));
    // Both lines must credit the same name. Cutting off each prefix, with the two spaces after "UI
    // Design :", compares the names without writing them here.
    EXPECT_EQ (english[3].fromFirstOccurrenceOf ("UI Design :  ", false, false),
               english[2].fromFirstOccurrenceOf ("Sound design : ", false, false));
    EXPECT_EQ (english[4], "Development : KORVIN-AUDIO");
    EXPECT_TRUE (english[5].startsWith ("Distribute : ") && english[5].contains (" & "));

    const auto japanese = juce::StringArray::fromLines (quillfern::dialogs::aboutTexts ("ja-JP").text);
    EXPECT_TRUE (japanese[2].startsWith (juce::String::fromUTF8 ("サウンドデザイン : ")));
    EXPECT_TRUE (japanese[3].startsWith (juce::String::fromUTF8 ("UIデザイン : ")));
    EXPECT_TRUE (japanese[4].startsWith (juce::String::fromUTF8 ("開発 : KORVIN-AUDIO（")));
    EXPECT_TRUE (japanese[4].endsWith (juce::String::fromUTF8 ("）")));
    EXPECT_TRUE (japanese[5].startsWith (juce::String::fromUTF8 ("販売 : ")));
}

TEST (Dialogs, NoNewerVersionOpensTheAboutBoxInTheUsersLanguage)
{
    struct Case
    {
        const char* locale;
        const char* tag;
        const char* title;
    };
    // Chinese is expected to show the English title, while its tag stays its own in the list.
    for (const auto& c :
         { Case { "en_US.UTF-8", "en-US", "About Quillfern" }, Case { "ja_JP.UTF-8", "ja-JP", "Quillfernについて" },
           Case { "zh_CN.UTF-8", "zh-CN", "About Quillfern" } })
    {
        useLanguage (c.locale);
        Window w (false);
        w.clickProductName();

        auto* about = openDialog();
        ASSERT_NE (about, nullptr) << c.locale;
        EXPECT_EQ (about->getName(), juce::String::fromUTF8 (c.title));
        EXPECT_EQ (about->getAlertType(), juce::MessageBoxIconType::NoIcon);
        EXPECT_EQ (buttonTexts (*about), juce::StringArray ("  OK  "));

        press (*about, "  OK  ");
        EXPECT_FALSE (about->isVisible());
        EXPECT_EQ (openDialog(), nullptr);
    }
}

TEST (Dialogs, NewerVersionIsOfferedFromNameAndBadgeAndYesOpensTheTopPage)
{
    useLanguage ("en_US.UTF-8");
    Window w (true);
    // The processor already knows of the newer version, but the editor shows its badge only once
    // the message loop has run, so the test waits for it.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return w.editor->getChildComponent (3)->isVisible(); }));

    // The name and then the badge must lead to the same offer. Each pass ends with "Yes", which is
    // why the page is expected twice in the record below.
    for (int child : { 4, 3 })
    {
        w.click (child);
        auto* offer = openDialog();
        ASSERT_NE (offer, nullptr);
        EXPECT_EQ (offer->getName(), "New Quillfern is released");
        EXPECT_EQ (offer->getAlertType(), juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (buttonTexts (*offer), juce::StringArray ("Yes, open the webpage", "No, check later"));

        press (*offer, "Yes, open the webpage");
        EXPECT_FALSE (offer->isVisible());
        EXPECT_EQ (openDialog(), nullptr) << "no About box after Yes";
    }
    EXPECT_EQ (openedPages(),
               juce::StringArray ({ "https://" QUILLFERN_WEB_HOST "/", "https://" QUILLFERN_WEB_HOST "/" }));
    // Opening the page does not count as having updated, so the badge stays.
    EXPECT_TRUE (w.editor->getChildComponent (3)->isVisible());
}

TEST (Dialogs, NoShowsTheAboutBoxBuiltAtTheClickAndTheOfferComesBack)
{
    useLanguage ("ja_JP.UTF-8");
    Window w (true);
    w.clickBadge();
    auto* offer = openDialog();
    ASSERT_NE (offer, nullptr);
    EXPECT_EQ (offer->getName(), juce::String::fromUTF8 ("新しいバージョンのQuillfernがリリースされています"));
    EXPECT_EQ (buttonTexts (*offer),
               juce::StringArray (juce::String::fromUTF8 ("はい"), juce::String::fromUTF8 ("いいえ")));

    // The language changes while the offer is open: the About box keeps the
    // texts of the click.
    useLanguage ("en_US.UTF-8");
    // "No" leads to the About box, whose title must still be Japanese although the environment is
    // English by now.
    press (*offer, juce::String::fromUTF8 ("いいえ"));
    auto* about = openDialog();
    ASSERT_NE (about, nullptr);
    EXPECT_NE (about, offer);
    EXPECT_EQ (about->getName(), juce::String::fromUTF8 ("Quillfernについて"));
    press (*about, "  OK  ");

    // Nothing is remembered: the next click offers the new version again,
    // now in English; dismissing it without a button also leads to the box.
    w.clickProductName();
    offer = openDialog();
    ASSERT_NE (offer, nullptr);
    EXPECT_EQ (offer->getName(), "New Quillfern is released");
    // Ends the modal state with result 0 and no button press, which must take the same path as
    // "No".
    offer->exitModalState (0);
    runMessageLoop (60);
    about = openDialog();
    ASSERT_NE (about, nullptr);
    EXPECT_EQ (about->getName(), "About Quillfern");
    press (*about, "  OK  ");
    // Neither "No" nor dismissal may open a page.
    EXPECT_TRUE (openedPages().isEmpty());
}

TEST (Dialogs, AnswerArrivingWhileTheAboutBoxIsOpenChangesOnlyTheNextClick)
{
    useLanguage ("en_US.UTF-8");
    // The answer has to arrive after the first click, or the offer would open in place of the
    // About box. `Window` cannot be used here, because it waits for the answer before it creates
    // the editor.
    const auto server = newerVersionServer (400);
    pointUpdateChecksAt (server->port());
    auto processor = makeProcessor (2);
    QuillfernAudioProcessorEditor editor (*processor);
    editor.addToDesktop (0);
    editor.setVisible (true);

    dynamic_cast<juce::Button&> (*editor.getChildComponent (4)).triggerClick();
    runMessageLoop (40);
    auto* about = openDialog();
    ASSERT_NE (about, nullptr);
    ASSERT_EQ (about->getName(), "About Quillfern");

    runMessageLoopUntil ([&] { return processor->newVersionAvailable.load(); }, 5000);
    pointUpdateChecksAt (1);
    ASSERT_TRUE (processor->newVersionAvailable.load());
    // The badge may appear behind the open dialog, but the same About box must remain the modal
    // one.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return editor.getChildComponent (3)->isVisible(); }));
    EXPECT_EQ (openDialog(), about);
    EXPECT_TRUE (about->isVisible());

    press (*about, "  OK  ");
    // The same click as before now gives the offer, because the choice is made anew at each click.
    dynamic_cast<juce::Button&> (*editor.getChildComponent (4)).triggerClick();
    runMessageLoop (40);
    ASSERT_NE (openDialog(), nullptr);
    EXPECT_EQ (openDialog()->getName(), "New Quillfern is released");
    openDialog()->exitModalState (2);
    runMessageLoop (60);
}

// The host may close the window while a dialog is open; the dialog goes with
// it and its late completion touches nothing.
TEST (Dialogs, ClosingTheWindowWithADialogOpenIsSafe)
{
    useLanguage ("en_US.UTF-8");
    // False covers the About box and true the offer, so both kinds of dialog are open once when
    // the editor goes.
    for (const bool newerVersion : { false, true })
    {
        Window w (newerVersion);
        w.clickProductName();
        auto* dialog = openDialog();
        ASSERT_NE (dialog, nullptr);
        // A SafePointer turns null when its component is deleted, so it can be checked after the
        // dialog is gone, where the plain pointer would dangle.
        juce::Component::SafePointer<juce::Component> watched (dialog);

        w.editor.reset();
        // Lets a completion that is still queued run while the processor exists but the editor
        // does not. The later reset in the destructor then finds a null pointer and does nothing.
        runMessageLoop (60);
        EXPECT_EQ (watched.getComponent(), nullptr);
        EXPECT_EQ (openDialog(), nullptr);
        EXPECT_TRUE (openedPages().isEmpty());
    }
}

} // namespace

namespace
{
// juce::String's constructor from a plain char pointer expects ASCII, so the Japanese words and
// the credited names have to be converted explicitly.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// The whole text each dialog shows, title and message, written out from the
// fixed words and the credited names.
juce::String expectedText (const juce::String& language, const juce::String& kind)
{
    using namespace quillfern::credits;
    // The two line feeds make the empty seventh line, with the notice as the eighth.
    const auto notice = "\n\n" + utf8 (legalNotice);
    // Any language but "english" gives the Japanese text, and any kind but "new-version" gives the
    // About box. The title and the message are joined by a full stop and a space, as in "About
    // Quillfern. Version:1.0.1".
    if (language == "english")
        return kind == "new-version" ? juce::String ("New Quillfern is released. Do you want to get the new version ? ")
                                     : "About Quillfern. Version:1.0.1\n\nSound design : " + utf8 (designerName)
                                           + "\nUI Design :  " + utf8 (designerName)
                                           + "\nDevelopment : KORVIN-AUDIO\nDistribute : " + utf8 (firstDistributor)
                                           + " & " + utf8 (secondDistributor) + notice;

    return kind == "new-version"
               ? utf8 (
                   "新しいバージョンのQuillfernがリリースされています. Webサイトから新しいバージョンを入手しますか？ ")
               : utf8 ("Quillfernについて. Version:1.0.1\n\nサウンドデザイン : ") + utf8 (designerNameJapanese)
                     + utf8 ("\nUIデザイン : ") + utf8 (designerNameJapanese) + utf8 ("\n開発 : KORVIN-AUDIO（")
                     + utf8 (makerKatakana) + utf8 ("）\n販売 : ") + utf8 (firstDistributorJapanese) + " & "
                     + utf8 (secondDistributorJapanese) + notice;
}

// Both dialogs in English and Japanese: the text each window holds (its title
// and message, as it gives them to a screen reader), and its picture for the
// documentation.
TEST (DialogSnapshots, BothDialogsInBothLanguages)
{
    const auto folder = juce::File (QUILLFERN_DIALOG_SNAPSHOTS_DIR);
    folder.createDirectory();

    for (const auto& [locale, language] :
         { std::pair { "en_US.UTF-8", "english" }, std::pair { "ja_JP.UTF-8", "japanese" } })
    {
        useLanguage (locale);
        // One window yields both dialogs: with a newer version reported the click opens the offer,
        // and answering "No" brings up the About box. The kinds below must therefore stay in this
        // order.
        Window w (true);
        w.clickProductName();
        for (const auto* kind : { "new-version", "about" })
        {
            auto* dialog = openDialog();
            ASSERT_NE (dialog, nullptr) << kind;
            EXPECT_EQ (dialog->getDescription(), expectedText (language, kind)) << kind << " " << language;

            const auto image = dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 1.0f);
            const auto file = folder.getChildFile (juce::String ("dialog-") + kind + "-" + language + ".png");
            // FileOutputStream appends to a file that exists, so without the deletion a new
            // picture would be written behind the old one.
            file.deleteFile();
            juce::FileOutputStream out (file);
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));

            // Two buttons mean the offer, where entry 1 is "No" in either language and opens the
            // About box for the next pass. The About box has the single "  OK  ", which closes it
            // before the window goes.
            press (*dialog, dialog->getNumButtons() == 2 ? buttonTexts (*dialog)[1] : juce::String ("  OK  "));
        }
    }
}
} // namespace
