/*
 * Turns a chain of HTTP replies into one yes or no: only a final 202 means yes, while failures,
 * refused redirects and other statuses all mean no. serverReportsNewerVersion requests one hop at
 * a time and lets redirectTarget resolve and vet the next. The off switch is a separate
 * process-wide flag that the request loop doesn't consult, so callers must ask for it first.
 */
#include "update/UpdateCheck.h"

#include "update/HttpStatus.h"

#include <atomic>

namespace quillfern::update
{

namespace
{
    constexpr int connectionTimeoutMs = 3000;
    constexpr int maximumRedirects = 5;
    constexpr int newerVersionStatus = 202;

    std::atomic<bool> checksOff { false };

    bool isRedirect (int status)
    {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }

    // The scheme of an absolute address in lower case, or empty for a
    // relative one.
    juce::String schemeOf (const juce::String& address)
    {
        const auto colon = address.indexOfChar (':');
        const auto delimiter = address.indexOfAnyOf ("/?#");
        if (colon <= 0 || (delimiter >= 0 && delimiter < colon))
            return {};

        const auto scheme = address.substring (0, colon);
        const auto valid = juce::CharacterFunctions::isLetter (scheme[0])
                           && scheme.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.");
        return valid ? scheme.toLowerCase() : juce::String();
    }

    // "https://host:port" of an absolute address.
    juce::String originOf (const juce::String& address)
    {
        const auto authority = address.indexOf ("://") + 3;
        const auto end = address.indexOfAnyOf ("/?#", authority);
        return end < 0 ? address : address.substring (0, end);
    }
} // namespace

juce::String updateCheckAddress (const juce::String& serverBase, const juce::String& runningVersion)
{
    return serverBase + "/quillfern_update.php?v=" + runningVersion;
}

juce::String redirectTarget (const juce::String& from, const juce::String& location)
{
    const auto target = location.trim();
    const auto fromScheme = schemeOf (from);
    if (target.isEmpty() || fromScheme.isEmpty())
        return {};

    juce::String resolved;
    if (const auto scheme = schemeOf (target); scheme.isNotEmpty())
        resolved = scheme + target.fromFirstOccurrenceOf (":", true, false);
    else if (target.startsWith ("//"))
        resolved = fromScheme + ":" + target;
    else if (target.startsWithChar ('/'))
        resolved = originOf (from) + target;
    else
    {
        const auto origin = originOf (from);
        const auto path = from.substring (origin.length())
                              .upToFirstOccurrenceOf ("?", false, false)
                              .upToFirstOccurrenceOf ("#", false, false);
        resolved =
            origin + (path.isEmpty() ? juce::String ("/") : path.upToLastOccurrenceOf ("/", true, false)) + target;
    }

    // Only to a web address with a host, and never from HTTPS down to plain
    // HTTP, where anyone on the way could answer in the server's place.
    const auto scheme = schemeOf (resolved);
    // Plain HTTP may step up to HTTPS, but after that each further hop has to stay on HTTPS.
    const auto secureEnough = scheme == "https" || (scheme == "http" && fromScheme == "http");
    const auto hasHost =
        resolved.fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("/", false, false).isNotEmpty();
    return secureEnough && resolved.contains ("://") && hasHost ? resolved : juce::String();
}

bool serverReportsNewerVersion (const juce::String& address)
{
    // Each redirect is checked here, not left to the network library, which
    // would follow one to any scheme.
    auto current = address;
    for (int redirects = 0;; ++redirects)
    {
        const auto reply = requestStatus (current, connectionTimeoutMs);
        if (! reply.received)
            return false;
        if (! isRedirect (reply.status))
            return reply.status == newerVersionStatus;
        // Tested after the request, so five redirects allow six requests; a sixth redirect ends
        // the check.
        if (redirects == maximumRedirects)
            return false;

        // A relative location is resolved against the hop that sent it, not the first address.
        current = redirectTarget (current, reply.location);
        if (current.isEmpty())
            return false;
    }
}

void turnOffChecksInThisProgram()
{
    checksOff = true;
}

bool checksAreOffInThisProgram()
{
    return checksOff;
}

} // namespace quillfern::update
