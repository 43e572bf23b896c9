#pragma once

#include <juce_core/juce_core.h>

namespace quillfern::update
{

// The address that asks whether a version newer than `runningVersion` exists.
juce::String updateCheckAddress (const juce::String& serverBase, const juce::String& runningVersion);

// One GET of `address`; true only when the server answers with status 202.
// Follows up to 5 redirects that `redirectTarget` allows. Blocks until the
// status line has arrived or the request has failed or timed out; reads
// nothing of the reply's body.
bool serverReportsNewerVersion (const juce::String& address);

// Where a redirect from `from` with the Location header `location` leads, as
// an absolute address, or empty when it must not be followed: an empty or
// non-web location, or a step from HTTPS down to plain HTTP.
juce::String redirectTarget (const juce::String& from, const juce::String& location);

// For programs that make processors for work of their own rather than for a
// host (the renderer): from this call on, every processor the program
// creates makes no request and leaves newVersionAvailable false. The plug-in
// modules never call it.
void turnOffChecksInThisProgram();
bool checksAreOffInThisProgram();

} // namespace quillfern::update
