#pragma once

// The host side of a CLAP host for tests, on the format's headers alone: what
// a plug-in may ask of its host (thread check, log, parameters, state,
// latency, audio ports, editor, timers and file descriptors). It records what
// the plug-in asked for, and every call the plug-in made on a thread where the
// format forbids it.

#include <clap/clap.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillfern::test
{

class ClapHost
{
public:
    ClapHost();

    ClapHost (const ClapHost&) = delete;
    ClapHost& operator= (const ClapHost&) = delete;

    const clap_host_t* get() const noexcept { return &host; }

    // Runs `work` on a thread of its own that the thread check reports as the
    // audio thread, and waits for it. The constructing thread is the main thread.
    static void onAudioThread (const std::function<void()>& work);
    // The same, left running: the caller joins it.
    static std::thread audioThread (std::function<void()> work);

    struct LogEntry
    {
        clap_log_severity severity;
        std::string message;
    };
    std::vector<LogEntry> log() const;
    // Entries where the plug-in reported the host or itself misbehaving.
    std::vector<std::string> misbehaviour() const;
    // The same, taken out of the log: a test that misbehaved on purpose.
    std::vector<std::string> takeMisbehaviour();

    // Host functions the format allows on the main thread only, called elsewhere.
    std::vector<std::string> wrongThreadCalls() const;

    // The timers the plug-in registered, by id.
    std::vector<clap_id> timers() const;
    // Calls the plug-in's timer handler for each of them, as the host's loop does.
    void runTimers (const clap_plugin_t& plugin) const;

    int requests (const std::string& what) const;

private:
    clap_host_t host {};
    mutable std::mutex lock;
    std::vector<LogEntry> entries;
    std::vector<std::string> wrongThread;
    std::vector<clap_id> registeredTimers;
    std::vector<std::string> requested;
    clap_id nextTimer = 1;

    static ClapHost& from (const clap_host_t* h) { return *static_cast<ClapHost*> (h->host_data); }
    static const void* extension (const clap_host_t*, const char* id);
    // Records a host function the plug-in called; `mainThreadOnly` ones are checked.
    void called (const char* what, bool mainThreadOnly);

    friend struct ClapHostExtensions;
};

} // namespace quillfern::test
