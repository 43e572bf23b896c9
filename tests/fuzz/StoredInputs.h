#pragma once

#include <juce_core/juce_core.h>

namespace quillfern::fuzz
{

// The inputs kept in a folder of seeds or regressions, in a fixed order,
// without the folder's README.
inline juce::Array<juce::File> storedInputsIn (const char* folder)
{
    auto files = juce::File (folder).findChildFiles (juce::File::findFiles, false, "*");
    files.removeIf ([] (const juce::File& f) { return f.getFileName() == "README.md"; });
    files.sort();
    return files;
}

} // namespace quillfern::fuzz
