/*
 * Fixes the scheme to HTTPS by joining string literals.
 */
#include "update/UpdateServer.h"

namespace quillfern::update
{

juce::String serverBaseAddress()
{
    return "https://" QUILLFERN_WEB_HOST;
}

} // namespace quillfern::update
