#pragma once

#include <juce_core/juce_core.h>

namespace quillfern
{

// Opens a page in the user's default browser; a failure is ignored. Alone in
// its file so that tests replace it and no real browser ever starts.
void openInDefaultBrowser (const juce::URL& page);

} // namespace quillfern
