#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace quillfern
{

// Reads the root element's tag and attributes from a block in the framework's
// XML-in-memory layout (magic number, text length, UTF-8 text), without the
// framework's XML reader: that reader can loop forever or read past the end of
// its text on malformed input, and project files are untrusted. Well-formed
// states read as the framework reads them; anything malformed up to the end of
// the root's start tag gives nullptr. The element's content is never read.
std::unique_ptr<juce::XmlElement> readSavedStateRoot (const void* data, int sizeInBytes);

// A number read from text as the framework reads it (leading spaces, "nan",
// "inf", trailing text ignored, no number gives 0). The framework's reader
// overflows an int on an exponent of ten or more digits; such an exponent is
// far outside a double's range, so it is read as 999, giving the same
// infinity or zero.
double readStateNumber (const juce::String& text);

} // namespace quillfern
