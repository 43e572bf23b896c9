#pragma once

#include <juce_core/juce_core.h>

namespace quillfern::update
{

// Scheme and host (with optional port) of the maker's web server, with no
// trailing slash: always HTTPS to the host the build was configured with.
// It lives alone in its own file so that test programs can link their own
// loopback address in its place; the plug-in modules cannot.
juce::String serverBaseAddress();

} // namespace quillfern::update
