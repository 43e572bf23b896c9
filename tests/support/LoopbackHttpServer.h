#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillfern::test
{

// A small HTTP/1.1 server on 127.0.0.1 and a free port, for tests that need a
// real peer. Every connection gets its own thread; the destructor closes them.
class LoopbackHttpServer
{
public:
    struct Response
    {
        int status = 200;
        std::string body;
        std::string location; // sent as a Location header when not empty
        int delayMs = 0;      // wait before answering
        bool silent = false;  // accept the request, then never answer
    };

    using Handler = std::function<Response (const std::string& target)>;

    explicit LoopbackHttpServer (Handler handler);
    ~LoopbackHttpServer();

    LoopbackHttpServer (const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator= (const LoopbackHttpServer&) = delete;

    int port() const noexcept { return boundPort; }
    std::string baseAddress() const { return "http://127.0.0.1:" + std::to_string (boundPort); }

    // The head (request line and headers) of every request received so far.
    std::vector<std::string> requests() const;

private:
    void acceptLoop();
    void serve (int connection);

    Handler handler;
    int listener = -1;
    int boundPort = 0;
    std::atomic<bool> stopping { false };
    mutable std::mutex lock;
    std::vector<std::string> received;
    std::vector<int> openConnections;
    std::vector<std::thread> workers;
    std::thread acceptor;
};

} // namespace quillfern::test
