#pragma once

#include "engine/QuillfernAudioProcessor.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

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

// A fuzzer's check run on every input kept in `folders`, as a test without
// libFuzzer: each input that breaks an invariant fails, naming its file.
template <typename Check>
void expectStoredInputsKeepTheInvariants (Check check, QuillfernAudioProcessor& processor,
                                          std::initializer_list<const char*> folders)
{
    for (const auto* folder : folders)
    {
        for (const auto& file : storedInputsIn (folder))
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
            EXPECT_EQ (check (processor, static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize()), "")
                << file.getFullPathName();
        }
    }
}

} // namespace quillfern::fuzz
