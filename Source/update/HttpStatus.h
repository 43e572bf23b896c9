#pragma once

#include <juce_core/juce_core.h>

namespace quillfern::update
{

// What one GET brought back, without following any redirect.
struct HttpReply
{
    bool received = false; // a status line arrived
    int status = 0;
    juce::String location; // the Location header, if any
};

// One GET of `address`; blocks until the status line and headers have arrived,
// or the connection has failed or stalled for `timeoutMs`. The body is never
// read.
HttpReply requestStatus (const juce::String& address, int timeoutMs);

} // namespace quillfern::update
