#pragma once

#include <juce_core/juce_core.h>

namespace quillfern::update
{

// The address that asks whether a version newer than `runningVersion` exists.
juce::String updateCheckAddress (const juce::String& serverBase, const juce::String& runningVersion);

// One GET of `address`; true only when the server answers with status 202.
// Blocks until the status line has arrived or the request has failed or timed
// out; reads nothing of the reply's body.
bool serverReportsNewerVersion (const juce::String& address);

} // namespace quillfern::update
