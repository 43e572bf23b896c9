// The CLAP module's update check: one request per instance, to the maker's
// server, and none for a host that only scans the module. The test build
// points the module's server at localhost:9, where nothing listens, and the
// module cannot be pointed elsewhere; so this program stands in for the C
// library's `connect` (the build exports it, and the libraries the module
// brings call it), counts the attempts on that address and passes them on.
#include "clap/ClapFixture.h"
#include "support/TestSignal.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace
{
std::atomic<int> watchedPort { -1 };
std::atomic<int> attempts { 0 };
std::mutex threadsLock;
std::set<std::thread::id> attemptingThreads;
} // namespace

extern "C" int connect (int socket, const struct sockaddr* address, socklen_t length)
{
    using Connect = int (*) (int, const struct sockaddr*, socklen_t);
    static const auto next = reinterpret_cast<Connect> (dlsym (RTLD_NEXT, "connect"));
    if (address != nullptr && address->sa_family == AF_INET && length >= sizeof (sockaddr_in))
    {
        const auto* to = reinterpret_cast<const sockaddr_in*> (address);
        if (ntohl (to->sin_addr.s_addr) == INADDR_LOOPBACK && ntohs (to->sin_port) == watchedPort.load())
        {
            ++attempts;
            const std::lock_guard<std::mutex> guard (threadsLock);
            attemptingThreads.insert (std::this_thread::get_id());
        }
    }
    return next (socket, address, length);
}

namespace
{
using namespace quillfern::test;

// The port of the build's web host, when it is this machine's loopback.
int loopbackPort (const std::string& url)
{
    for (const auto* prefix : { "https://localhost:", "https://127.0.0.1:" })
        if (url.rfind (prefix, 0) == 0)
            return std::stoi (url.substr (std::string (prefix).size()));
    return -1;
}

TEST (ClapUpdateCheck, OneRequestPerInstanceAndNoneForAScan)
{
    const auto port = loopbackPort (QUILLFERN_EXPECTED_URL);
    if (port < 0)
        GTEST_SKIP() << "the build's web host " << QUILLFERN_EXPECTED_URL << " is not on this machine";
    ASSERT_TRUE (clapModule().loaded()) << clapModule().error();
    watchedPort = port;
    attempts = 0;

    // A host's scan reads the factory and the descriptor.
    const auto& factory = clapModule().plugins();
    EXPECT_EQ (factory.get_plugin_count (&factory), 1u);
    EXPECT_NE (clapModule().descriptor(), nullptr);
    EXPECT_EQ (attempts.load(), 0);

    // Three instances, one of them playing and saving its state; each ends
    // with its check (the instance waits for it).
    {
        ClapHost host;
        std::vector<std::unique_ptr<ClapPlugin>> instances;
        for (int i = 0; i < 3; ++i)
            instances.push_back (std::make_unique<ClapPlugin> (clapModule(), host));
        ASSERT_TRUE (instances[0]->activate (48000.0, 1, 512));
        instances[0]->render<float> (testSignal (2, 4096), 512);
        ASSERT_TRUE (instances[1]->loadState (instances[0]->saveState()));
        instances.clear();
        EXPECT_EQ (host.misbehaviour(), std::vector<std::string>());
    }
    EXPECT_EQ (attempts.load(), 3);
    const std::lock_guard<std::mutex> guard (threadsLock);
    EXPECT_EQ (attemptingThreads.size(), 3u); // each from its instance's own thread
    watchedPort = -1;
}

} // namespace
