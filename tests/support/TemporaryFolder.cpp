/*
 * Creates a uniquely named folder through mkdtemp and hands back its path.
 */
#include "support/TemporaryFolder.h"

#include <cstdlib>
#include <string>

namespace quillfern::test
{

juce::File makeTemporaryFolder (const juce::String& prefix)
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile (prefix + ".XXXXXX")
                       .getFullPathName()
                       .toStdString();
    // mkdtemp replaces the X's in pattern's own buffer, so by the time the File is built, pattern
    // holds the created path.
    return ::mkdtemp (pattern.data()) != nullptr ? juce::File (pattern) : juce::File();
}

} // namespace quillfern::test
