#include "update/UpdateCheck.h"

namespace quillfern::update
{

namespace
{
    constexpr int connectionTimeoutMs = 3000;
    constexpr int maximumRedirects = 5;
    constexpr int newerVersionStatus = 202;
} // namespace

juce::String updateCheckAddress (const juce::String& serverBase, const juce::String& runningVersion)
{
    return serverBase + "/quillfern_update.php?v=" + runningVersion;
}

bool serverReportsNewerVersion (const juce::String& address)
{
    int statusCode = 0;
    const auto stream = juce::URL (address).createInputStream (
        juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
            .withConnectionTimeoutMs (connectionTimeoutMs)
            .withStatusCode (&statusCode)
            .withNumRedirectsToFollow (maximumRedirects));

    // The stream is released unread: only the status matters.
    return stream != nullptr && statusCode == newerVersionStatus;
}

} // namespace quillfern::update
