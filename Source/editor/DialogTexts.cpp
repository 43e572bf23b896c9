/*
 * Puts together the wording of the About box and the new-version offer from the product settings
 * and the credits, and supplies the address the offer leads to. Both text functions choose the
 * language with the same test and return finished strings.
 */
#include "editor/DialogTexts.h"

#include "editor/Credits.h"

namespace quillfern::dialogs
{

namespace
{
    const juce::String productName = JucePlugin_Name;
    const juce::String version = JucePlugin_VersionString;

    bool isJapanese (const juce::String& languageTag)
    {
        // "ja" and "ja-JP" both match. The test is case-sensitive, so "JA" gets English.
        return languageTag.startsWith ("ja");
    }

    // JUCE expects plain ASCII when it makes a String from a char pointer, so Japanese text has to
    // pass through here.
    juce::String utf8 (const char* text)
    {
        return juce::String::fromUTF8 (text);
    }
} // namespace

AboutTexts aboutTexts (const juce::String& languageTag)
{
    const auto versionLine = "Version:" + version + "\n\n";
    const auto notice = "\n\n" + utf8 (credits::legalNotice);

    if (isJapanese (languageTag))
        return { productName + utf8 ("について"),
                 versionLine + utf8 ("サウンドデザイン : ") + utf8 (credits::designerNameJapanese) + "\n"
                     + utf8 ("UIデザイン : ") + utf8 (credits::designerNameJapanese) + "\n"
                     + utf8 ("開発 : KORVIN-AUDIO（") + utf8 (credits::makerKatakana) + utf8 ("）") + "\n"
                     + utf8 ("販売 : ") + utf8 (credits::firstDistributorJapanese) + " & "
                     + utf8 (credits::secondDistributorJapanese) + notice };

    // The English names are joined without utf8, so they must stay ASCII.
    return { "About " + productName, versionLine + "Sound design : " + credits::designerName + "\n"
                                         + "UI Design :  " + credits::designerName + "\n"
                                         + "Development : KORVIN-AUDIO\n" + "Distribute : " + credits::firstDistributor
                                         + " & " + credits::secondDistributor + notice };
}

NewVersionTexts newVersionTexts (const juce::String& languageTag)
{
    if (isJapanese (languageTag))
        return { utf8 ("新しいバージョンの") + productName + utf8 ("がリリースされています"),
                 utf8 ("Webサイトから新しいバージョンを入手しますか？ "), utf8 ("はい"), utf8 ("いいえ") };

    return { "New " + productName + " is released", "Do you want to get the new version ? ", "Yes, open the webpage",
             "No, check later" };
}

juce::URL makersTopPage()
{
    // The pieces join at compile time, so QUILLFERN_WEB_HOST must be a string literal holding the
    // bare host.
    return juce::URL ("https://" QUILLFERN_WEB_HOST "/");
}

} // namespace quillfern::dialogs
