/*
 * Turns the system's language setting into a tag, the tag into the name of a CJK face, and that
 * name into the default sans-serif face. On Linux and BSD the face is loaded from the file
 * fontconfig names; elsewhere, or when that yields nothing, the framework gets the name alone. The
 * default look-and-feel belongs to the whole process, so the choice outlives the window that made
 * it.
 */
#include "editor/UiLanguage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <map>

#if JUCE_LINUX || JUCE_BSD
#include <fontconfig/fontconfig.h>
#endif

namespace quillfern
{

namespace
{
#if JUCE_WINDOWS
    constexpr const auto& systemTypefaces = windowsTypefaces;
#else
    // The Windows faces do not exist on Linux.
    constexpr const auto& systemTypefaces = notoTypefaces;
#endif

#if JUCE_LINUX || JUCE_BSD
    // The framework finds faces by name only in single-font files, and the CJK
    // faces come as a collection: fontconfig names the file, and the framework
    // reads the collection's first face, whose glyphs cover Japanese and Chinese.
    // Loaded once per process; later windows reuse it.
    juce::Typeface::Ptr installedFace (const juce::String& family)
    {
        // Shared by all calls without a lock, so calls must not overlap.
        static std::map<juce::String, juce::Typeface::Ptr> loaded;
        if (const auto known = loaded.find (family); known != loaded.end())
            return known->second;

        juce::Typeface::Ptr face;
        if (FcPattern* pattern = FcNameParse (reinterpret_cast<const FcChar8*> (family.toRawUTF8())))
        {
            // Applies the configuration's rules and fills in defaults, which FcFontMatch expects
            // to be done beforehand.
            FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute (pattern);
            FcResult result = FcResultNoMatch;
            if (FcPattern* match = FcFontMatch (nullptr, pattern, &result))
            {
                FcChar8* matchedFamily = nullptr;
                FcChar8* file = nullptr;
                // FcFontMatch answers with the nearest font even when the family is not installed,
                // so the name it found is checked: an unrelated face is refused and leaves `face`
                // null. Both strings belong to `match` and are valid only until it is destroyed.
                if (FcPatternGetString (match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch
                    && FcPatternGetString (match, FC_FILE, 0, &file) == FcResultMatch
                    && juce::String::fromUTF8 (reinterpret_cast<const char*> (matchedFamily))
                           .startsWith ("Noto Sans CJK"))
                {
                    juce::MemoryBlock data;
                    if (juce::File (juce::String::fromUTF8 (reinterpret_cast<const char*> (file)))
                            .loadFileAsData (data))
                        face = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
                }
                FcPatternDestroy (match);
            }
            FcPatternDestroy (pattern);
        }

        // A failed search is stored as null too, so it is not repeated in this process.
        loaded[family] = face;
        return face;
    }
#endif

    juce::String firstEntry (const char* value)
    {
        // "ja:en" gives "ja"; null gives an empty string.
        return juce::String::fromUTF8 (value == nullptr ? "" : value).upToFirstOccurrenceOf (":", false, false).trim();
    }
} // namespace

juce::String languageTagFromLocaleName (const juce::String& localeName)
{
    const auto name = localeName.upToFirstOccurrenceOf (".", false, false).upToFirstOccurrenceOf ("@", false, false);

    if (name.isEmpty() || name == "C" || name == "POSIX")
        return "en-US";

    return name.replaceCharacter ('_', '-');
}

juce::String languageTagFromEnvironment (const char* language, const char* lcAll, const char* lcMessages,
                                         const char* lang)
{
    for (const auto* value : { language, lcAll, lcMessages, lang })
    {
        // Unset and empty variables pass the search on, but "C" counts as an entry: with LANGUAGE
        // unset, LC_ALL=C gives "en-US" even when LANG is "ja_JP.UTF-8".
        const auto entry = firstEntry (value);
        if (entry.isNotEmpty())
            return languageTagFromLocaleName (entry);
    }

    return languageTagFromLocaleName ({});
}

juce::String preferredUiLanguage()
{
#if JUCE_WINDOWS || JUCE_MAC
    return juce::SystemStats::getDisplayLanguage();
#else
    return languageTagFromEnvironment (std::getenv ("LANGUAGE"), std::getenv ("LC_ALL"), std::getenv ("LC_MESSAGES"),
                                       std::getenv ("LANG"));
#endif
}

juce::String typefaceForLanguage (const juce::String& languageTag, const CjkTypefaces& faces)
{
    // Only the prefix counts: "zh", "zh-CN" and "zh-TW" share one face.
    if (languageTag.startsWith ("zh"))
        return faces.chinese;

    if (languageTag.startsWith ("ja"))
        return faces.japanese;

    return {};
}

juce::String typefaceForLanguage (const juce::String& languageTag)
{
    return typefaceForLanguage (languageTag, systemTypefaces);
}

void useTypefaceForLanguage (const juce::String& languageTag)
{
    const auto face = typefaceForLanguage (languageTag);
    if (face.isEmpty())
        return;

    auto& defaults = juce::LookAndFeel::getDefaultLookAndFeel();
#if JUCE_LINUX || JUCE_BSD
    // Null when no CJK face was matched or its file could not be read; the name is then set below.
    if (auto typeface = installedFace (face))
    {
        defaults.setDefaultSansSerifTypeface (typeface);
        return;
    }
#endif
    defaults.setDefaultSansSerifTypefaceName (face);
}

} // namespace quillfern
