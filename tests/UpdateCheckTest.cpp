// The background check for a newer version, against a real HTTP server on
// loopback.
#include "engine/QuillfernAudioProcessor.h"
#include "support/LoopbackHttpServer.h"
#include "support/UpdateServerSeam.h"
#include "update/UpdateCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace
{
using namespace quillfern::test;
using Response = LoopbackHttpServer::Response;
using Clock = std::chrono::steady_clock;

// Handlers pass just what a case needs: answer (302, {}, "/r4") has an empty body, a location and
// no delay. Fields not set here, such as `silent`, keep the values a new Response has.
Response answer (int status, std::string body = {}, std::string location = {}, int delayMs = 0)
{
    Response r;
    r.status = status;
    r.body = std::move (body);
    r.location = std::move (location);
    r.delayMs = delayMs;
    return r;
}

// Clock is steady, so setting the system's time during a run cannot distort the limits measured
// with this.
double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

// Polls about every 5 ms until the condition holds, or returns false once `seconds` have passed.
// The condition is tested before the clock, so one that already holds costs no sleep. The time is
// looked at between polls only: a condition that blocks can overrun the limit.
template <typename Condition>
bool waitFor (Condition condition, double seconds = 10.0)
{
    const auto start = Clock::now();
    while (! condition())
    {
        if (secondsSince (start) > seconds)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}

// Answers /r<n> with a redirect to /r<n-1>, and /r0 with 202.
Response redirectChain (const std::string& target)
{
    // With position 0, rfind tests for a prefix and does not search the rest. Other paths get
    // their 404 here, before stoi, which throws on text that does not start with a number.
    if (target.rfind ("/r", 0) != 0)
        return answer (404);
    // "/r5" gives n = 5 and a redirect to "/r4", and so on down to "/r0": six requests joined by
    // five redirects.
    const auto n = std::stoi (target.substr (2));
    return n == 0 ? answer (202) : answer (302, {}, "/r" + std::to_string (n - 1));
}

// The status alone decides. The 200 whose body names a newer version must still give false, and
// the 202 without a body must give true.
TEST (UpdateCheck, OnlyStatus202MeansANewerVersion)
{
    const struct
    {
        const char* what;
        Response response;
        bool expected;
    } cases[] = {
        { "202 with a body", answer (202, "1.0.2 is out"), true },
        { "202 without a body", answer (202), true },
        { "200 naming a newer version", answer (200, "1.0.2"), false },
        { "204", answer (204), false },
        { "301 with nowhere to go", answer (301), false },
        { "404", answer (404, "not found"), false },
        { "500", answer (500), false },
    };

    for (const auto& c : cases)
    {
        // Each case has a server of its own, gone before the next begins. The handler holds `c` by
        // reference, which is sound because the server is destroyed within the same turn of the
        // loop.
        LoopbackHttpServer server ([&] (const std::string&) { return c.response; });
        EXPECT_EQ (
            quillfern::update::serverReportsNewerVersion (server.baseAddress() + "/quillfern_update.php?v=1.0.1"),
            c.expected)
            << c.what;
    }
}

TEST (UpdateCheck, FollowsFiveRedirectsButNotASixth)
{
    LoopbackHttpServer server (redirectChain);

    // Asks for /r5 down to /r0, six requests. The server's record is not cleared between the two
    // calls, so the count after the second one is a total: 6 + 6 = 12.
    EXPECT_TRUE (quillfern::update::serverReportsNewerVersion (server.baseAddress() + "/r5"));
    EXPECT_EQ (server.requests().size(), 6u);

    EXPECT_FALSE (quillfern::update::serverReportsNewerVersion (server.baseAddress() + "/r6"));
    EXPECT_EQ (server.requests().size(), 12u); // /r6 and five redirects; /r0 is never asked for
}

// A redirect is followed to a web address only, and never from HTTPS down to
// plain HTTP; relative locations keep the scheme they came from.
TEST (UpdateCheck, RedirectsNeverLeaveHttps)
{
    const juce::String secure = "https://updates.example/quillfern_update.php?v=1.0.1";
    // The slash inside the query is there to mislead: resolving "e" has to drop "?c=/d" before
    // looking for the last slash, which gives /a/e and not /a/b?c=/e.
    const juce::String plain = "http://127.0.0.1:9/a/b?c=/d";
    // An empty target means the redirect is refused. The accepted rows also fix the details: a
    // scheme in capitals is recognised and comes out in lower case, spaces around the location are
    // dropped, and a base without a path gains the slash it lacks.
    const struct
    {
        juce::String from;
        const char* location;
        const char* target;
    } cases[] = {
        { secure, "https://mirror.example/q.php?v=1.0.1", "https://mirror.example/q.php?v=1.0.1" },
        { secure, "HTTPS://mirror.example/x", "https://mirror.example/x" },
        { secure, "  https://mirror.example/x ", "https://mirror.example/x" },
        { secure, "/moved/q.php?v=1.0.1", "https://updates.example/moved/q.php?v=1.0.1" },
        { secure, "//mirror.example/x", "https://mirror.example/x" },
        { secure, "other.php", "https://updates.example/other.php" },
        { "https://updates.example:8443", "x", "https://updates.example:8443/x" },
        { secure, "http://updates.example/quillfern_update.php?v=1.0.1", "" },
        { secure, "HTTP://updates.example/", "" },
        { secure, "http:updates.example/", "" },
        { secure, "ftp://updates.example/", "" },
        { secure, "file:///etc/passwd", "" },
        { secure, "javascript:alert(1)", "" },
        { secure, "https:///no-host", "" },
        { secure, "https:/no-host", "" },
        { secure, "", "" },
        { "not an address", "/x", "" },
        { plain, "e", "http://127.0.0.1:9/a/e" },
        { plain, "/r0", "http://127.0.0.1:9/r0" },
        { plain, "https://127.0.0.1:9/r0", "https://127.0.0.1:9/r0" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (quillfern::update::redirectTarget (c.from, c.location), juce::String (c.target))
            << c.from << " -> " << c.location;
}

TEST (UpdateCheck, UnreachableServerFailsWithoutWaitingForTheTimeout)
{
    // A port that was just in use and is now closed: the server picks it, and the inner block ends
    // the server before the request is made. The number has to be read while the server still
    // exists.
    int freePort = 0;
    {
        LoopbackHttpServer closed ([] (const std::string&) { return answer (200); });
        freePort = closed.port();
    }

    const auto start = Clock::now();
    EXPECT_FALSE (
        quillfern::update::serverReportsNewerVersion ("http://127.0.0.1:" + std::to_string (freePort) + "/x"));
    // Below the request's 3 s time-out, so a check that sat the time-out through would fail here.
    EXPECT_LT (secondsSince (start), 2.5);
}

TEST (UpdateCheck, ProcessorAsksOnceWithOnlyTheRunningVersion)
{
    LoopbackHttpServer server ([] (const std::string&) { return answer (202); });
    // Has to come before the processor is made: nothing in the test starts the check, it begins
    // with the processor itself.
    pointUpdateChecksAt (server.port());

    {
        QuillfernAudioProcessor processor;
        ASSERT_TRUE (waitFor ([&] { return processor.newVersionAvailable.load(); }));
    }
    // The setting outlives the processor, so it is moved off this server's port before the server
    // goes. By now the processor is destroyed too, so the requests read next are all it made.
    pointUpdateChecksAt (1);

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    const auto& head = requests[0];
    const auto lineEnd = head.find ("\r\n");
    EXPECT_EQ (head.substr (0, lineEnd), "GET /quillfern_update.php?v=1.0.1 HTTP/1.1");

    // Nothing of the plug-in's own in the headers: no name, maker, settings,
    // cookie or body.
    const juce::String headers (head.substr (lineEnd));
    // The search starts after the request line, whose path contains "quillfern" by design and
    // would match, since case is ignored.
    for (const auto* word : { "Quillfern", "KORVIN", "dbDepth", "Content-Length", "Cookie" })
        EXPECT_EQ (headers.indexOfIgnoreCase (word), -1) << word << " in\n" << head;
}

TEST (UpdateCheck, TwoProcessorsMakeTwoRequestsAndKeepTheirOwnAnswers)
{
    LoopbackHttpServer newer ([] (const std::string&) { return answer (202); });
    LoopbackHttpServer current ([] (const std::string&) { return answer (200); });

    pointUpdateChecksAt (newer.port());
    QuillfernAudioProcessor first;
    // The first answer must be in before the address changes, or the first processor's request
    // might go to the other server.
    ASSERT_TRUE (waitFor ([&] { return first.newVersionAvailable.load(); }));

    pointUpdateChecksAt (current.port());
    {
        QuillfernAudioProcessor second;
        ASSERT_TRUE (waitFor ([&] { return current.requests().size() == 1; }));
        // A flag that should stay false cannot be waited for, as it starts out false. The test
        // waits until the request has arrived, then leaves 200 ms for the answer to take effect.
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        EXPECT_FALSE (second.newVersionAvailable.load());
    }
    pointUpdateChecksAt (1);

    // Checked after the second processor has had its 200: a flag shared between instances could
    // have been overwritten by then.
    EXPECT_TRUE (first.newVersionAvailable.load());
    EXPECT_EQ (newer.requests().size(), 1u);
    EXPECT_EQ (current.requests().size(), 1u);
}

TEST (UpdateCheck, DestroyingAProcessorWaitsForItsCheck)
{
    LoopbackHttpServer slow ([] (const std::string&) { return answer (202, {}, {}, 600); });
    pointUpdateChecksAt (slow.port());

    const auto start = Clock::now();
    {
        QuillfernAudioProcessor processor;
        // The answer is held back for 600 ms, so a flag still false here shows that the
        // constructor did not wait for it.
        EXPECT_FALSE (processor.newVersionAvailable.load());
    }
    pointUpdateChecksAt (1);

    // The wait must therefore have been in the destructor. The limit lies 50 ms under the server's
    // delay to allow for timer inaccuracy.
    EXPECT_GE (secondsSince (start), 0.55);
    EXPECT_EQ (slow.requests().size(), 1u);
}

TEST (UpdateCheck, SilentServerCannotHangTheHost)
{
    LoopbackHttpServer silent (
        [] (const std::string&)
        {
            Response r;
            r.silent = true;
            return r;
        });
    pointUpdateChecksAt (silent.port());

    auto processor = std::make_unique<QuillfernAudioProcessor>();
    // Makes sure the check is already waiting for its answer, so that the destruction timed below
    // meets the worst case and not a check that has yet to connect.
    ASSERT_TRUE (waitFor ([&] { return silent.requests().size() == 1; }));

    const auto start = Clock::now();
    processor.reset();
    const auto seconds = secondsSince (start);
    pointUpdateChecksAt (1);

    std::printf ("destroying a processor whose server never answers took %.2f s\n", seconds);
    // A generous ceiling against a hang, not the expected time; the line printed above shows the
    // real figure.
    EXPECT_LT (seconds, 15.0);
}

// The request's own 3000 ms time-out ends a check whose server accepts the
// connection and then says nothing; without it the check would wait forever.
// A watchdog of the test's own fails it instead of hanging the test run.
TEST (UpdateCheck, ConnectionTimeOutEndsASilentRequestAfterThreeSeconds)
{
    // Held by pointer so that the server can be closed before the thread is joined, not at the end
    // of the scope.
    auto silent = std::make_unique<LoopbackHttpServer> (
        [] (const std::string&)
        {
            Response r;
            r.silent = true;
            return r;
        });
    const auto address = quillfern::update::updateCheckAddress (silent->baseAddress().c_str(), "1.0.1");

    std::promise<double> took;
    auto finished = took.get_future();
    // The thread uses the test's locals by reference, so it must be joined before any return.
    std::thread check (
        [&]
        {
            const auto start = Clock::now();
            const auto newer = quillfern::update::serverReportsNewerVersion (address);
            // A silent server cannot report a newer version. If the check says so anyway, -1 makes
            // the lower limit below fail.
            took.set_value (newer ? -1.0 : secondsSince (start));
        });

    const auto inTime = finished.wait_for (std::chrono::seconds (8)) == std::future_status::ready;
    // The order matters: joining first could block for as long as the check does, and asserting
    // first would return with the thread still joinable, which ends the whole program.
    silent.reset(); // closes the connection: a check still waiting ends now
    check.join();
    ASSERT_TRUE (inTime) << "the check was still waiting on a silent server after 8 s";

    const auto seconds = finished.get();
    std::printf ("a silent server's request ended after %.2f s\n", seconds);
    EXPECT_GE (seconds, 2.9); // the time-out, not some other failure, ended it
}

} // namespace
