#pragma once

#include "render/write/OutputFormat.h"

#include <juce_core/juce_core.h>

namespace quillfern::render
{

// The coding-history line a broadcast chunk (bext) gains for this render, as
// recorders and editors add theirs:
// "A=PCM,F=48000,W=24,M=stereo,T=Quillfern render\r\n".
juce::String codingHistoryLine (const OutputEncoding& encoding, double sampleRate, int numChannels);

// A bext chunk's contents with `line` added after its coding history (any
// terminating zeros dropped first); a chunk too short to be a bext is
// returned as it is.
juce::MemoryBlock withCodingHistoryLine (const juce::MemoryBlock& bext, const juce::String& line);

} // namespace quillfern::render
