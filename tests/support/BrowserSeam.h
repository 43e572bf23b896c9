#pragma once

#include <juce_core/juce_core.h>

// Test programs link their own browser launch in place of the system's: pages
// the product opens are recorded here, and no browser ever starts.
namespace quillfern::test
{

juce::StringArray openedPages();
void forgetOpenedPages();

} // namespace quillfern::test
