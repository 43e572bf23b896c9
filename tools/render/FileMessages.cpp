#include "FileMessages.h"

#include <cstring>

namespace quillfern::render
{

juce::String quoted (const juce::File& file)
{
    return "'" + file.getFullPathName() + "'";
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
    return juce::String::fromUTF8 (std::strerror (errorNumber));
}

} // namespace quillfern::render
