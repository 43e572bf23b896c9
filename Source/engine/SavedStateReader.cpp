#include "engine/SavedStateReader.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace quillfern
{

namespace
{
    constexpr juce::uint32 xmlBlockMagic = 0x21324356;

    // The framework's string constructors read the first byte even of an
    // empty range, which may lie past the end of the block.
    juce::String stringOf (const char* start, const char* end)
    {
        return end > start ? juce::String::fromUTF8 (start, static_cast<int> (end - start)) : juce::String();
    }

    class Reader
    {
    public:
        Reader (const char* start, size_t length) : text (start), end (start + length) {}

        std::unique_ptr<juce::XmlElement> root()
        {
            if (! skipProlog() || ! take ('<'))
                return nullptr;

            const auto tag = name();
            if (! juce::XmlElement::isValidXmlName (tag))
                return nullptr;

            auto element = std::make_unique<juce::XmlElement> (tag);
            for (;;)
            {
                skipSpace();
                if (take ('>') || (take ('/') && take ('>')))
                    return element;

                const auto attribute = name();
                if (attribute.isEmpty())
                    return nullptr;

                skipSpace();
                if (! take ('='))
                    return nullptr;
                skipSpace();

                const auto value = quoted();
                if (! value)
                    return nullptr;

                // Like the framework, the first of repeated attributes counts;
                // names the framework would assert on are no names of ours.
                if (juce::XmlElement::isValidXmlName (attribute) && juce::Identifier::isValidIdentifier (attribute)
                    && ! element->hasAttribute (attribute))
                    element->setAttribute (attribute, *value);
            }
        }

    private:
        const char* text;
        const char* const end;

        bool atEnd() const noexcept { return text == end; }
        bool startsWith (const char* s) const noexcept
        {
            const auto n = std::strlen (s);
            return static_cast<size_t> (end - text) >= n && std::memcmp (text, s, n) == 0;
        }

        bool take (char c) noexcept
        {
            if (atEnd() || *text != c)
                return false;
            ++text;
            return true;
        }

        void skipSpace() noexcept
        {
            while (! atEnd() && (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n'))
                ++text;
        }

        bool skipPast (const char* terminator) noexcept
        {
            for (; ! atEnd(); ++text)
            {
                if (startsWith (terminator))
                {
                    text += std::strlen (terminator);
                    return true;
                }
            }
            return false;
        }

        // The XML declaration, other processing instructions and comments.
        bool skipProlog() noexcept
        {
            for (;;)
            {
                skipSpace();
                if (startsWith ("<?"))
                {
                    if (! skipPast ("?>"))
                        return false;
                }
                else if (startsWith ("<!--"))
                {
                    text += 4;
                    if (! skipPast ("-->"))
                        return false;
                }
                else
                {
                    return true;
                }
            }
        }

        static bool isNameChar (char c) noexcept
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
                || c == ':' || c == '.';
        }

        juce::String name()
        {
            const auto start = text;
            while (! atEnd() && isNameChar (*text))
                ++text;
            return stringOf (start, text);
        }

        std::optional<juce::String> quoted()
        {
            if (atEnd() || (*text != '"' && *text != '\''))
                return std::nullopt;

            const auto quote = *text++;
            juce::String value;
            auto run = text;
            for (;;)
            {
                if (atEnd())
                    return std::nullopt;

                const auto c = *text;
                if (c != quote && c != '&')
                {
                    ++text;
                    continue;
                }

                value += stringOf (run, text);
                if (c == quote)
                {
                    ++text;
                    return value;
                }
                if (! entity (value))
                    return std::nullopt;
                run = text;
            }
        }

        bool entity (juce::String& value)
        {
            ++text; // '&'
            const auto semicolon = std::find (text, end, ';');
            if (semicolon == end)
                return false;

            const auto body = stringOf (text, semicolon);
            text = semicolon + 1;

            const struct { const char* name; juce::juce_wchar c; } named[] = {
                { "amp", '&' }, { "quot", '"' }, { "apos", '\'' }, { "lt", '<' }, { "gt", '>' }
            };
            for (const auto& n : named)
            {
                if (body.equalsIgnoreCase (n.name))
                {
                    value += juce::String::charToString (n.c);
                    return true;
                }
            }

            const auto hex = body.startsWithIgnoreCase ("#x");
            const auto digits = body.substring (hex ? 2 : 1);
            if (! body.startsWithChar ('#') || digits.isEmpty() || digits.length() > 8
                || ! digits.containsOnly (hex ? "0123456789abcdefABCDEF" : "0123456789"))
                return false;

            const auto code = hex ? digits.getHexValue64() : digits.getLargeIntValue();
            if (code <= 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                return false;

            value += juce::String::charToString (static_cast<juce::juce_wchar> (code));
            return true;
        }
    };
} // namespace

std::unique_ptr<juce::XmlElement> readSavedStateRoot (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != xmlBlockMagic)
        return nullptr;

    const auto* text = static_cast<const char*> (data) + 8;
    const auto declared = static_cast<int> (juce::ByteOrder::littleEndianInt (text - 4));
    if (declared <= 0)
        return nullptr;

    // The text ends at the declared length, the block's end or a zero byte.
    const auto available = static_cast<size_t> (std::min (sizeInBytes - 8, declared));
    const auto length = static_cast<size_t> (std::find (text, text + available, '\0') - text);
    if (! juce::CharPointer_UTF8::isValidString (text, static_cast<int> (length)))
        return nullptr;

    return Reader (text, length).root();
}

double readStateNumber (const juce::String& text)
{
    auto bytes = text.toStdString();
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] != 'e' && bytes[i] != 'E')
            continue;

        auto digits = i + 1;
        if (digits < bytes.size() && (bytes[digits] == '+' || bytes[digits] == '-'))
            ++digits;
        while (digits < bytes.size() && bytes[digits] == '0')
            ++digits;
        auto end = digits;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9')
            ++end;
        if (end - digits >= 10)
            bytes.replace (digits, end - digits, "999");
    }
    return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size())).getDoubleValue();
}

} // namespace quillfern
