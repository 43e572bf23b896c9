#include "engine/SavedStateReader.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace quillfern
{

namespace
{
    constexpr juce::uint32 xmlBlockMagic = 0x21324356;

    struct ParserDeleter
    {
        void operator() (XML_ParserStruct* parser) const noexcept { XML_ParserFree (parser); }
    };

    struct Context
    {
        XML_Parser parser = nullptr;
        int depth = 0;
        bool refused = false;
        bool ours = false;
        StateAttributes attributes;
    };

    // Only the root's start tag matters; every later element is just counted.
    void XMLCALL startElement (void* user, const XML_Char* name, const XML_Char** attributes)
    {
        auto& context = *static_cast<Context*> (user);
        if (context.depth++ > 0)
            return;

        // The tag test ignores letter case, as the framework's does; the
        // attribute names must match exactly.
        context.ours = juce::String::fromUTF8 (name).equalsIgnoreCase (stateNames::root);
        if (! context.ours)
            return;

        for (auto** a = attributes; a[0] != nullptr; a += 2)
        {
            auto* slot = std::strcmp (a[0], stateNames::enable) == 0  ? &context.attributes.enable
                         : std::strcmp (a[0], stateNames::depth) == 0 ? &context.attributes.depth
                         : std::strcmp (a[0], stateNames::snap) == 0  ? &context.attributes.snap
                                                                      : nullptr;
            if (slot != nullptr)
                *slot = juce::String::fromUTF8 (a[1]);
        }
    }

    void XMLCALL endElement (void* user, const XML_Char*)
    {
        --static_cast<Context*> (user)->depth;
    }

    // We never write one, and a document type can declare entities whose
    // expansion multiplies the text: a block that has one is refused.
    void XMLCALL startDoctype (void* user, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        auto& context = *static_cast<Context*> (user);
        context.refused = true;
        XML_StopParser (context.parser, XML_FALSE);
    }

    bool parseWholeText (Context& context, const char* text, size_t length)
    {
        // The text is UTF-8 whatever its declaration says, as the framework
        // reads it.
        const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));
        if (parser == nullptr)
            return false;

        context.parser = parser.get();
        XML_SetUserData (parser.get(), &context);
        XML_SetElementHandler (parser.get(), startElement, endElement);
        XML_SetStartDoctypeDeclHandler (parser.get(), startDoctype);

        // All at once: fed in pieces, this parser scans a token that spans
        // them again from its start with every piece, which costs time
        // quadratic in the size of one huge start tag.
        return XML_Parse (parser.get(), text, static_cast<int> (length), XML_TRUE) == XML_STATUS_OK
               && ! context.refused;
    }
} // namespace

StateReading readSavedState (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != xmlBlockMagic)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const auto declared = static_cast<int> (juce::ByteOrder::littleEndianInt (text - 4));
    if (declared <= 0)
        return {};

    // The text ends at the declared length, the block's end or a zero byte.
    const auto available = static_cast<size_t> (std::min (sizeInBytes - 8, declared));
    const auto length = static_cast<size_t> (std::find (text, text + available, '\0') - text);

    Context context;
    if (! parseWholeText (context, text, length))
        return {};

    StateReading reading;
    reading.verdict = context.ours ? StateReading::Verdict::ours : StateReading::Verdict::foreign;
    reading.attributes = std::move (context.attributes);
    return reading;
}

double readStateNumber (const juce::String& text)
{
    // One pass, copying, so that a long text costs linear time.
    const auto bytes = text.toStdString();
    std::string read;
    read.reserve (bytes.size());
    for (size_t i = 0; i < bytes.size();)
    {
        read += bytes[i];
        if (bytes[i++] != 'e' && bytes[i - 1] != 'E')
            continue;

        if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-'))
            read += bytes[i++];
        auto digits = i;
        while (digits < bytes.size() && bytes[digits] == '0')
            ++digits;
        auto end = digits;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9')
            ++end;
        if (end - digits >= 10)
        {
            read += "999";
            i = end;
        }
    }
    return juce::String::fromUTF8 (read.data(), static_cast<int> (read.size())).getDoubleValue();
}

} // namespace quillfern
