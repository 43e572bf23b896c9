/*
 * Accepts loopback connections on one thread and gives each its own worker, which reads a request
 * head, records it, asks the handler for a response, waits out any delay, replies and closes. The
 * loops poll or sleep briefly so that they notice `stopping` soon after the destructor sets it.
 * `lock` guards the recorded requests and the list of open connections, which the threads share.
 */
#include "support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace quillfern::test
{

namespace
{
    const char* reasonPhrase (int status)
    {
        switch (status)
        {
        case 200:
            return "OK";
        case 202:
            return "Accepted";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
        }
    }

    bool waitReadable (int fd, int timeoutMs)
    {
        // A hang-up or error also counts as readable, so the read that follows reports it; a
        // timeout gives false.
        pollfd p { fd, POLLIN, 0 };
        return poll (&p, 1, timeoutMs) > 0;
    }
} // namespace

LoopbackHttpServer::LoopbackHttpServer (Handler h) : handler (std::move (h))
{
    listener = socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one; getsockname below then fills in the number chosen.
    address.sin_port = 0;
    socklen_t length = sizeof (address);

    if (listener < 0 || bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || listen (listener, 64) != 0 || getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) != 0)
        throw std::runtime_error ("cannot listen on 127.0.0.1");

    boundPort = ntohs (address.sin_port);
    acceptor = std::thread ([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The acceptor is joined first, so no worker can be added while the list is being joined.
    stopping = true;
    acceptor.join();
    close (listener);

    {
        // The guard ends before the joins, because each worker takes the same lock to finish and
        // would otherwise deadlock with this thread.
        const std::lock_guard<std::mutex> guard (lock);
        for (const auto fd : openConnections)
            shutdown (fd, SHUT_RDWR);
    }
    for (auto& worker : workers)
        worker.join();
}

std::vector<std::string> LoopbackHttpServer::requests() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return received;
}

void LoopbackHttpServer::acceptLoop()
{
    while (! stopping)
    {
        if (! waitReadable (listener, 20))
            continue;

        const auto connection = accept (listener, nullptr, nullptr);
        if (connection < 0)
            continue;

        const std::lock_guard<std::mutex> guard (lock);
        // Listed before its worker starts, so the worker finds the entry to erase at its end.
        openConnections.push_back (connection);
        workers.emplace_back ([this, connection] { serve (connection); });
    }
}

void LoopbackHttpServer::serve (int connection)
{
    std::string head;
    char chunk[1024];
    while (head.find ("\r\n\r\n") == std::string::npos && ! stopping)
    {
        if (! waitReadable (connection, 20))
            continue;
        const auto n = read (connection, chunk, sizeof (chunk));
        if (n <= 0)
            break;
        head.append (chunk, static_cast<size_t> (n));
    }

    // In "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4:
    // "/a". Without a space the target is empty, and the handler is still called.
    const auto firstSpace = head.find (' ');
    const auto secondSpace = head.find (' ', firstSpace + 1);
    const auto target =
        firstSpace == std::string::npos ? std::string() : head.substr (firstSpace + 1, secondSpace - firstSpace - 1);
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Recorded before the handler runs, so requests() shows it even if no answer is ever sent.
        received.push_back (head.substr (0, head.find ("\r\n\r\n")));
    }

    // Called without the lock on the connection's own thread, so the handler may run several times
    // at once.
    const auto response = handler (target);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (response.delayMs);
    while ((response.silent || std::chrono::steady_clock::now() < deadline) && ! stopping)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    if (! response.silent && ! stopping)
    {
        std::string reply =
            "HTTP/1.1 " + std::to_string (response.status) + " " + reasonPhrase (response.status) + "\r\n";
        if (! response.location.empty())
            reply += "Location: " + response.location + "\r\n";
        reply += "Content-Length: " + std::to_string (response.body.size()) + "\r\nConnection: close\r\n\r\n"
                 + response.body;
        [[maybe_unused]] const auto written = write (connection, reply.data(), reply.size());
    }

    // Closing and erasing happen under one lock: once closed, the descriptor number can be reused,
    // and the destructor must not shut down a stale entry.
    const std::lock_guard<std::mutex> guard (lock);
    shutdown (connection, SHUT_RDWR);
    close (connection);
    openConnections.erase (std::remove (openConnections.begin(), openConnections.end(), connection),
                           openConnections.end());
}

} // namespace quillfern::test
