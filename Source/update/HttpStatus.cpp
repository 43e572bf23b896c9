/*
 * Sends a single GET and reports its status and redirect target, through libcurl on Linux and BSD
 * and through JUCE's URL stream elsewhere. Neither branch follows a redirect, so the caller
 * decides about each hop. The location is already absolute from curl but the raw header, possibly
 * relative, from JUCE.
 */
#include "update/HttpStatus.h"

#if JUCE_LINUX || JUCE_BSD
#include <curl/curl.h>
#endif

namespace quillfern::update
{

#if JUCE_LINUX || JUCE_BSD

namespace
{
    // Stops the transfer at the first byte of the body: only the head matters.
    size_t stopAtBody (char*, size_t, size_t, void*)
    {
        // Taking fewer bytes than offered makes curl abort with CURLE_WRITE_ERROR, which
        // requestStatus counts as a received reply.
        return 0;
    }
} // namespace

// The framework's curl back end drops the first header of every reply, which
// may be the Location; curl is asked directly instead.
HttpReply requestStatus (const juce::String& address, int timeoutMs)
{
    HttpReply reply;
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return reply;

    // Rounded up, as curl takes whole seconds here: 3000 gives 3, 3001 gives 4, and 1 gives 1
    // rather than 0, which would disable the stall limit.
    const long stallSeconds = (timeoutMs + 999) / 1000;
    curl_easy_setopt (curl, CURLOPT_URL, address.toRawUTF8());
    curl_easy_setopt (curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt (curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for timeouts, which would affect the whole multi-threaded host
    // process.
    curl_easy_setopt (curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long> (timeoutMs));
    curl_easy_setopt (curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt (curl, CURLOPT_LOW_SPEED_TIME, stallSeconds);
    curl_easy_setopt (curl, CURLOPT_WRITEFUNCTION, stopAtBody);

    const auto result = curl_easy_perform (curl);
    long status = 0;
    curl_easy_getinfo (curl, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    // The string belongs to the handle, so it must be copied before the cleanup.
    curl_easy_getinfo (curl, CURLINFO_REDIRECT_URL, &location);

    reply.received = (result == CURLE_OK || result == CURLE_WRITE_ERROR) && status > 0;
    reply.status = static_cast<int> (status);
    if (location != nullptr)
        reply.location = juce::String::fromUTF8 (location);

    curl_easy_cleanup (curl);
    return reply;
}

#else

HttpReply requestStatus (const juce::String& address, int timeoutMs)
{
    HttpReply reply;
    juce::StringPairArray headers;
    const auto stream =
        juce::URL (address).createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                   .withConnectionTimeoutMs (timeoutMs)
                                                   .withStatusCode (&reply.status)
                                                   .withResponseHeaders (&headers)
                                                   .withNumRedirectsToFollow (0));

    // The stream is released unread.
    reply.received = stream != nullptr;
    reply.location = headers["Location"];
    return reply;
}

#endif

} // namespace quillfern::update
