// The user's language as a tag, and the face chosen for it.
#include "editor/QuillfernAudioProcessorEditor.h"
#include "editor/UiLanguage.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

// Both systems' faces, so that the Windows names are checked on every build.
TEST (UiLanguage, TypefaceIsChosenByCaseSensitivePrefixChineseFirst)
{
    struct Case
    {
        const char* tag;
        const char* windows;
        const char* noto;
    };
    // "zh-ja" contains both languages but expects the Chinese face, as the start of the tag
    // decides. "JA-JP" shares its expectation with "en-US", not with "ja-JP", which pins the case
    // sensitivity.
    const std::vector<Case> cases {
        { "ja-JP", "Meiryo UI", "Noto Sans CJK JP" },
        { "zh-CN", "Microsoft YaHei UI", "Noto Sans CJK SC" },
        { "zh-TW", "Microsoft YaHei UI", "Noto Sans CJK SC" },
        { "zh-ja", "Microsoft YaHei UI", "Noto Sans CJK SC" },
        { "en-US", "", "" },
        { "de-DE", "", "" },
        { "JA-JP", "", "" },
        { "", "", "" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (quillfern::typefaceForLanguage (c.tag, quillfern::windowsTypefaces), juce::String (c.windows))
            << c.tag;
        EXPECT_EQ (quillfern::typefaceForLanguage (c.tag, quillfern::notoTypefaces), juce::String (c.noto)) << c.tag;
#if JUCE_WINDOWS
        // The call without a table has to give the face of the system the test is built for.
        EXPECT_EQ (quillfern::typefaceForLanguage (c.tag), juce::String (c.windows)) << c.tag;
#else
        EXPECT_EQ (quillfern::typefaceForLanguage (c.tag), juce::String (c.noto)) << c.tag;
#endif
    }
}

TEST (UiLanguage, LocaleSettingsGiveATagInGettextOrder)
{
    // The first four fields are the arguments in the order the function takes them; a null pointer
    // stands for a variable that is not set.
    struct Case
    {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* tag;
    };
    // LANGUAGE wins over LC_ALL, LC_ALL over LC_MESSAGES, and that over LANG. From "ja_JP:en_US"
    // the first entry counts. The encoding and the @ modifier are dropped and the underscore
    // becomes a hyphen, so "de_DE@euro" gives "de-DE". "C", "POSIX" and no setting at all give
    // "en-US".
    const std::vector<Case> cases {
        { nullptr, nullptr, nullptr, "ja_JP.UTF-8", "ja-JP" },
        { nullptr, nullptr, nullptr, "de_DE@euro", "de-DE" },
        { nullptr, nullptr, "zh_TW.Big5", "en_US.UTF-8", "zh-TW" },
        { nullptr, "zh_CN.UTF-8", "ja_JP.UTF-8", "en_US.UTF-8", "zh-CN" },
        { "ja_JP:en_US", "en_US.UTF-8", nullptr, nullptr, "ja-JP" },
        { "", "", "", "fr_FR.UTF-8", "fr-FR" },
        { nullptr, nullptr, nullptr, "C", "en-US" },
        { nullptr, nullptr, nullptr, "POSIX", "en-US" },
        { nullptr, nullptr, nullptr, nullptr, "en-US" },
        { nullptr, nullptr, nullptr, "ja", "ja" },
    };
    // A failure is labelled with LANG alone, which two rows share; the expected tag tells them
    // apart.
    for (const auto& c : cases)
        EXPECT_EQ (quillfern::languageTagFromEnvironment (c.language, c.lcAll, c.lcMessages, c.lang),
                   juce::String (c.tag))
            << (c.lang == nullptr ? "" : c.lang);
}

// The window sets the process's default face from the user's language; the
// value texts are drawn with it.
TEST (UiLanguage, JapaneseUserGetsAFaceWithJapaneseGlyphs)
{
    // These three take precedence over LANG, so a value inherited from the shell would hide the
    // Japanese setting.
    unsetenv ("LANGUAGE");
    unsetenv ("LC_ALL");
    unsetenv ("LC_MESSAGES");
    setenv ("LANG", "ja_JP.UTF-8", 1);
    auto processor = quillfern::test::makeProcessor (2);
    {
        // The editor is already gone when the face is checked below: the choice has to stay in the
        // default look-and-feel, not in the window.
        QuillfernAudioProcessorEditor editor (*processor);
    }
    // Done ahead of the assertions, so that an early return cannot leave the Japanese locale to
    // later tests.
    setenv ("LANG", "C.UTF-8", 1);

    // A font made from a height alone carries the placeholder sans-serif name, which the
    // look-and-feel replaces with its default face.
    auto typeface = juce::LookAndFeel::getDefaultLookAndFeel().getTypefaceForFont (juce::Font (20.0f));
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Noto Sans CJK JP");

    // Every Japanese character of the dialogs has a glyph in it.
    for (const auto* text : { "について", "新しいバージョンの", "サウンドデザイン", "はい", "いいえ", "開発販売" })
        for (const auto character : juce::String::fromUTF8 (text))
        {
            // Each character is laid out alone, so that one without an outline is named and cannot
            // hide behind its neighbours.
            juce::GlyphArrangement glyphs;
            glyphs.addLineOfText (juce::Font (20.0f), juce::String::charToString (character), 0.0f, 0.0f);
            juce::Path outline;
            glyphs.createPath (outline);
            EXPECT_FALSE (outline.getBounds().isEmpty()) << juce::String::charToString (character);
        }
    // The default face is shared by the whole process, so the placeholder name is put back for the
    // tests that follow.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (
        juce::Font::getDefaultSansSerifFontName());
}

} // namespace
