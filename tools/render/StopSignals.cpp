#include "StopSignals.h"

#include "StagedFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <semaphore.h>
#include <thread>
#include <unistd.h>

namespace quillfern::render::StopSignals
{

namespace
{
    // How long a run has to end on its own after a signal: renders stop at
    // their next block, in a few milliseconds.
    constexpr int graceMs = 600;

    std::atomic<int> received { 0 };
    std::atomic<bool> ended { false };
    static_assert (std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

    // Posted by the handler (sem_post is safe there), waited on by the watch.
    // Never destroyed: the watch may still wait on it while the process ends.
    sem_t signalled;

    extern "C" void noteSignal (int signal)
    {
        const auto savedErrno = errno;
        auto none = 0;

        if (received.compare_exchange_strong (none, signal))
            sem_post (&signalled);

        errno = savedErrno;
    }

    void writeAll (const char* text, size_t length)
    {
        while (length > 0)
        {
            const auto written = ::write (STDERR_FILENO, text, length);

            if (written <= 0)
                return;

            text += written;
            length -= static_cast<size_t> (written);
        }
    }

    void watch()
    {
        while (sem_wait (&signalled) != 0)
        {
        }

        for (int waited = 0; waited < graceMs; waited += 10)
        {
            if (ended)
                return;

            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        if (ended)
            return;

        StagedFile::removeHiddenFilesAtExit();
        const auto message = "quillfern-render: stopped by " + signalName()
                             + " while a file was still being read or written; no partial file was left\n";
        writeAll (message.toRawUTF8(), message.getNumBytesAsUTF8());
        ::_exit (exitCode());
    }
} // namespace

void install()
{
    sem_init (&signalled, 0, 0);
    std::thread (watch).detach();

    struct sigaction action
    {
    };
    action.sa_handler = noteSignal;
    sigemptyset (&action.sa_mask);
    // Interrupted system calls carry on: the run stops at its own pace, and
    // output already on its way is not cut short.
    action.sa_flags = SA_RESTART;
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
}

bool requested() noexcept
{
    return received != 0;
}

int signalNumber() noexcept
{
    return received;
}

juce::String signalName()
{
    return signalNumber() == SIGINT    ? "SIGINT"
           : signalNumber() == SIGTERM ? "SIGTERM"
                                       : "signal " + juce::String (signalNumber());
}

int exitCode() noexcept
{
    return 128 + signalNumber();
}

void runEnded() noexcept
{
    ended = true;
}

} // namespace quillfern::render::StopSignals
