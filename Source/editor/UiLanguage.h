#pragma once

#include <juce_core/juce_core.h>

namespace quillfern
{

// The user's preferred user-interface language as a tag such as "ja-JP".
// Windows answers with a tag already; elsewhere the framework gives names such
// as "Japanese-Japan", so the tag is taken from the locale settings instead.
juce::String preferredUiLanguage();

// The locale settings' tag, read in gettext's order: LANGUAGE (its first entry),
// LC_ALL, LC_MESSAGES, LANG. "ja_JP.UTF-8" gives "ja-JP"; "C", "POSIX" or
// nothing give "en-US".
juce::String languageTagFromEnvironment (const char* language, const char* lcAll, const char* lcMessages,
                                         const char* lang);

// One locale name ("ja_JP.UTF-8", "de_DE@euro", "zh_TW") as a tag ("ja-JP").
juce::String languageTagFromLocaleName (const juce::String& localeName);

// The faces that carry Chinese and Japanese glyphs on one kind of system.
struct CjkTypefaces
{
    const char* chinese;
    const char* japanese;
};

// Windows' own faces, and the Noto faces installed with the CJK fonts on Linux.
inline constexpr CjkTypefaces windowsTypefaces { "Microsoft YaHei UI", "Meiryo UI" };
inline constexpr CjkTypefaces notoTypefaces { "Noto Sans CJK SC", "Noto Sans CJK JP" };

// The sans-serif face of `faces` that carries the glyphs a language needs, or
// an empty string where the framework's default face already does.
// Case-sensitive, and Chinese is tested before Japanese.
juce::String typefaceForLanguage (const juce::String& languageTag, const CjkTypefaces& faces);

// The same, from the faces of the system the plug-in runs on.
juce::String typefaceForLanguage (const juce::String& languageTag);

// Makes that face the process's default sans-serif face, for every text drawn
// with the framework's default font; other languages change nothing.
void useTypefaceForLanguage (const juce::String& languageTag);

} // namespace quillfern
