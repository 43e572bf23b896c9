/*
 * Builds the wording of the renderer's file messages: cannotWrite() names its target through
 * quoted(), which passes the path through printable() before adding the quotes.
 */
#include "render/FileMessages.h"

#include <cstring>

namespace quillfern::render
{

juce::String quoted (const juce::File& file)
{
    return "'" + printable (file.getFullPathName()) + "'";
}

juce::String printable (const juce::String& text)
{
    juce::String shown;
    shown.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto character : text)
    {
        // Newline and tab get their short names; other control characters become two hex digits,
        // so 0x07 gives "\x07".
        if (character == '\n')
            shown << "\\n";
        else if (character == '\t')
            shown << "\\t";
        else if (character < 0x20 || character == 0x7f || (character >= 0x80 && character < 0xa0))
            shown << "\\x" << juce::String::toHexString (static_cast<int> (character)).paddedLeft ('0', 2);
        else
            shown << juce::String::charToString (character);
    }

    return shown;
}

juce::String cannotWrite (const juce::File& target, const juce::String& reason)
{
    return "cannot write " + quoted (target) + ": " + reason;
}

juce::String existsReason()
{
    return "it exists (add --force to replace it)";
}

juce::String systemReason (int errorNumber)
{
    // The text is copied into a String at once, since a later strerror call may reuse its buffer.
    return juce::String::fromUTF8 (std::strerror (errorNumber));
}

} // namespace quillfern::render
