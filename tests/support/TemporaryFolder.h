#pragma once

#include <juce_core/juce_core.h>

namespace quillfern::test
{

// A new, empty folder under the system's temporary folder, its name made and
// taken in one step (mkdtemp), so that tests running side by side, in this
// build or another, never share one. An invalid File if it cannot be made.
juce::File makeTemporaryFolder (const juce::String& prefix);

} // namespace quillfern::test
