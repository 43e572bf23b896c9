#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace quillfern
{

// The saved state's names. Stored projects depend on them: they never change.
namespace stateNames
{
    constexpr const char* root = "MYPLUGINSETTINGS";
    constexpr const char* enable = "dbEnable";
    constexpr const char* depth = "dbDepth";
    constexpr const char* snap = "dbRatio";
} // namespace stateNames

// The texts of the three attributes that carry the parameters, each absent
// when the root element does not have it.
struct StateAttributes
{
    std::optional<juce::String> enable, depth, snap;
};

// What a saved-state block (the framework's XML-in-memory layout: magic
// number, text length, UTF-8 text) turned out to be.
struct StateReading
{
    enum class Verdict
    {
        refused, // bad header, text that is not well-formed XML, or a document type declaration
        foreign, // a well-formed document whose root is not our settings element
        ours     // a well-formed document with our root; `attributes` holds what it carries
    };

    Verdict verdict = Verdict::refused;
    StateAttributes attributes;
};

// Reads a block from a project file, which is untrusted: the whole text is
// parsed by a strict XML parser, in time linear in its size, keeping nothing
// but the root's tag test and the three attribute texts. The framework's own
// XML reader never sees these bytes: it can loop forever or read past the end
// of its text on malformed input.
StateReading readSavedState (const void* data, int sizeInBytes);

// A number read from text as the framework reads it (leading spaces, "nan",
// "inf", trailing text ignored, no number gives 0). The framework's reader
// overflows an int on an exponent of ten or more digits; such an exponent is
// far outside a double's range, so it is read as 999, giving the same
// infinity or zero.
double readStateNumber (const juce::String& text);

} // namespace quillfern
