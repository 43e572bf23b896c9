/*
 * Supplies the update server's base address from an atomic port, so a test may change it while
 * another thread reads it.
 */
#include "support/UpdateServerSeam.h"

#include "update/UpdateServer.h"

#include <atomic>

namespace
{
std::atomic<int> loopbackPort { 1 };
}

void quillfern::test::pointUpdateChecksAt (int port)
{
    loopbackPort = port;
}

juce::String quillfern::update::serverBaseAddress()
{
    return "http://127.0.0.1:" + juce::String (loopbackPort.load());
}
