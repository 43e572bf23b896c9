#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace quillfern::render
{

// Opens a file the renderer reads (audio or a saved state). Only a regular
// file is read: a pipe, a device or a socket could block the reader forever
// or change as it is read, so it is refused before a byte is read, without
// waiting for a writer. On failure, returns nothing and sets `error` to one
// line without the file's name ("no such file", "it is a pipe (FIFO), not a
// file", or the system's reason).
std::unique_ptr<juce::InputStream> openInputFile (const juce::File& file, juce::String& error);

} // namespace quillfern::render
