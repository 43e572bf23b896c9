#include "render/cli/StopSignals.h"

#include "render/write/StagedFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <pthread.h>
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
        endBySignal();
        ::_exit (128 + signalNumber());
    }

    constexpr int stoppingSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT };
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
    for (const auto signal : stoppingSignals)
        sigaction (signal, &action, nullptr);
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
    switch (signalNumber())
    {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGQUIT:
        return "SIGQUIT";
    default:
        return "signal " + juce::String (signalNumber());
    }
}

void endBySignal() noexcept
{
    const auto signal = signalNumber();

    if (signal == 0)
        return;

    struct sigaction action
    {
    };
    action.sa_handler = SIG_DFL;
    sigemptyset (&action.sa_mask);
    sigaction (signal, &action, nullptr);

    sigset_t only;
    sigemptyset (&only);
    sigaddset (&only, signal);
    pthread_sigmask (SIG_UNBLOCK, &only, nullptr);
    std::raise (signal); // delivered to this thread before it returns

    // The default action of every signal we catch ends the process; should
    // it somehow still run, it ends with the shell's number for the signal.
    ::_exit (128 + signal);
}

void runEnded() noexcept
{
    ended = true;
}

} // namespace quillfern::render::StopSignals
