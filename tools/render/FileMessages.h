#pragma once

#include <juce_core/juce_core.h>

namespace quillfern::render
{

// How every message of the renderer names a file: "'path'", printable.
juce::String quoted (const juce::File& file);

// A name as text output shows it: control characters (a newline, ESC) as
// escapes ("\n", "\x1b"), so that no name can move the cursor, colour the
// terminal or forge a line of the summary. A backslash stays as it is.
juce::String printable (const juce::String& text);

// "cannot write 'path': reason", for any file the renderer writes.
juce::String cannotWrite (const juce::File& target, const juce::String& reason);

// Why an existing file is left as it is.
juce::String existsReason();

// What the system says an error number means, as one line
// ("No space left on device").
juce::String systemReason (int errorNumber);

} // namespace quillfern::render
