/*
 * Plays the host that a CLAP plug-in under test calls back into. The constructor fills a
 * clap_host_t whose host_data points at the ClapHost, so a static callback can recover its object
 * through from(). Apart from the thread check and the log, the callbacks report to called(), which
 * stores the function's name and, for a main-thread function called elsewhere, stores it again as
 * a wrong-thread call. Tests read these records back as copies or counts. One mutex guards the
 * records, since calls may arrive from the audio threads started here; it is not recursive, so
 * code holding it must not call another function that locks it.
 */
#include "clap/ClapHost.h"

#include <algorithm>
#include <thread>

namespace quillfern::test
{

namespace
{
    // Captured once as this file's globals are initialised, not per ClapHost, so the hosts in a
    // process share one main thread.
    const auto mainThread = std::this_thread::get_id();
    // One copy per thread, false until audioThread() sets it in a thread it starts. A thread that
    // is neither that nor the main one gets false from both checks.
    thread_local bool isAudioThread = false;

    bool onMainThread()
    {
        return std::this_thread::get_id() == mainThread;
    }
} // namespace

// The host's extensions, each function recording the call on the host that
// the plug-in passes back.
struct ClapHostExtensions
{
    static bool isMainThread (const clap_host_t*) { return onMainThread(); }
    static bool isAudio (const clap_host_t*) { return isAudioThread; }
    static constexpr clap_host_thread_check_t threadCheck { isMainThread, isAudio };

    static void log (const clap_host_t* h, clap_log_severity severity, const char* message)
    {
        auto& self = ClapHost::from (h);
        const std::lock_guard<std::mutex> guard (self.lock);
        // The text is copied, so the plug-in's buffer need not outlive the call. A null message
        // becomes empty text, because building a std::string from a null pointer is undefined.
        self.entries.push_back ({ severity, message != nullptr ? message : "" });
    }
    static constexpr clap_host_log_t logExtension { log };

    static void rescan (const clap_host_t* h, clap_param_rescan_flags)
    {
        ClapHost::from (h).called ("params.rescan", true);
    }
    static void clear (const clap_host_t* h, clap_id, clap_param_clear_flags)
    {
        ClapHost::from (h).called ("params.clear", true);
    }
    // The first entry is allowed from any thread. On an audio thread a second one follows under a
    // longer name, and as that thread is not the main one, the true flag also puts it in
    // wrongThread. The count for "params.request_flush" still goes up by 1.
    static void requestFlush (const clap_host_t* h)
    {
        auto& self = ClapHost::from (h);
        self.called ("params.request_flush", false);
        if (isAudioThread) // any thread but the audio thread
            self.called ("params.request_flush (on the audio thread)", true);
    }
    static constexpr clap_host_params_t params { rescan, clear, requestFlush };

    static void markDirty (const clap_host_t* h) { ClapHost::from (h).called ("state.mark_dirty", true); }
    static constexpr clap_host_state_t state { markDirty };

    static void latencyChanged (const clap_host_t* h) { ClapHost::from (h).called ("latency.changed", true); }
    static constexpr clap_host_latency_t latency { latencyChanged };

    static bool rescanFlagSupported (const clap_host_t* h, uint32_t)
    {
        ClapHost::from (h).called ("audio_ports.is_rescan_flag_supported", true);
        return true;
    }
    static void portsRescan (const clap_host_t* h, uint32_t) { ClapHost::from (h).called ("audio_ports.rescan", true); }
    static constexpr clap_host_audio_ports_t audioPorts { rescanFlagSupported, portsRescan };

    static void resizeHintsChanged (const clap_host_t* h)
    {
        ClapHost::from (h).called ("gui.resize_hints_changed", true);
    }
    // The request is counted but refused: false tells the plug-in that its editor keeps its size.
    // Show and hide requests are answered the same way.
    static bool requestResize (const clap_host_t* h, uint32_t, uint32_t)
    {
        ClapHost::from (h).called ("gui.request_resize", false);
        return false;
    }
    static bool requestShow (const clap_host_t* h)
    {
        ClapHost::from (h).called ("gui.request_show", false);
        return false;
    }
    static bool requestHide (const clap_host_t* h)
    {
        ClapHost::from (h).called ("gui.request_hide", false);
        return false;
    }
    static void closed (const clap_host_t* h, bool) { ClapHost::from (h).called ("gui.closed", false); }
    static constexpr clap_host_gui_t gui { resizeHintsChanged, requestResize, requestShow, requestHide, closed };

    static bool registerTimer (const clap_host_t* h, uint32_t, clap_id* id)
    {
        auto& self = ClapHost::from (h);
        self.called ("timer_support.register_timer", true);
        // called() has already taken and released this same mutex. It has to run before the guard,
        // as locking a std::mutex twice on one thread is undefined.
        const std::lock_guard<std::mutex> guard (self.lock);
        *id = self.nextTimer++;
        // Ids count up from 1 and are not handed out again: register two timers, drop id 1,
        // register another, and the list holds 2 and 3.
        self.registeredTimers.push_back (*id);
        return true;
    }
    static bool unregisterTimer (const clap_host_t* h, clap_id id)
    {
        auto& self = ClapHost::from (h);
        self.called ("timer_support.unregister_timer", true);
        const std::lock_guard<std::mutex> guard (self.lock);
        auto& timers = self.registeredTimers;
        // An id that was never registered, or was already removed, leaves the list as it is and
        // returns false.
        const auto found = std::find (timers.begin(), timers.end(), id);
        if (found == timers.end())
            return false;
        timers.erase (found);
        return true;
    }
    static constexpr clap_host_timer_support_t timerSupport { registerTimer, unregisterTimer };

    // The plug-in's window events arrive through the timer here, so its
    // descriptors are taken and left alone.
    static bool registerFd (const clap_host_t* h, int, clap_posix_fd_flags_t)
    {
        ClapHost::from (h).called ("posix_fd_support.register_fd", true);
        return true;
    }
    static bool modifyFd (const clap_host_t* h, int, clap_posix_fd_flags_t)
    {
        ClapHost::from (h).called ("posix_fd_support.modify_fd", true);
        return true;
    }
    static bool unregisterFd (const clap_host_t* h, int)
    {
        ClapHost::from (h).called ("posix_fd_support.unregister_fd", true);
        return true;
    }
    static constexpr clap_host_posix_fd_support_t posixFd { registerFd, modifyFd, unregisterFd };

    static void requestRestart (const clap_host_t* h) { ClapHost::from (h).called ("request_restart", false); }
    static void requestProcess (const clap_host_t* h) { ClapHost::from (h).called ("request_process", false); }
    static void requestCallback (const clap_host_t* h) { ClapHost::from (h).called ("request_callback", false); }
};

ClapHost::ClapHost()
{
    host.clap_version = CLAP_VERSION;
    // from() casts this pointer back, so the object must stay at one address for as long as a
    // plug-in holds the result of get().
    host.host_data = this;
    host.name = "Quillfern test host";
    host.vendor = "KORVIN-AUDIO";
    host.url = "";
    host.version = "1.0.1";
    host.get_extension = extension;
    host.request_restart = ClapHostExtensions::requestRestart;
    host.request_process = ClapHostExtensions::requestProcess;
    host.request_callback = ClapHostExtensions::requestCallback;
}

const void* ClapHost::extension (const clap_host_t* h, const char* id)
{
    // Lookups are counted like other requests and are accepted from any thread.
    ClapHost::from (h).called ("get_extension", false);
    const std::string name = id != nullptr ? id : "";
    const std::pair<const char*, const void*> extensions[] = {
        { CLAP_EXT_THREAD_CHECK, &ClapHostExtensions::threadCheck },
        { CLAP_EXT_LOG, &ClapHostExtensions::logExtension },
        { CLAP_EXT_PARAMS, &ClapHostExtensions::params },
        { CLAP_EXT_STATE, &ClapHostExtensions::state },
        { CLAP_EXT_LATENCY, &ClapHostExtensions::latency },
        { CLAP_EXT_AUDIO_PORTS, &ClapHostExtensions::audioPorts },
        { CLAP_EXT_GUI, &ClapHostExtensions::gui },
        { CLAP_EXT_TIMER_SUPPORT, &ClapHostExtensions::timerSupport },
        { CLAP_EXT_POSIX_FD_SUPPORT, &ClapHostExtensions::posixFd },
    };
    // The name is a std::string, so this compares characters rather than addresses. The tables
    // have static storage, so a returned pointer stays valid after the call; an id that is not
    // listed gives null, which means the host lacks that extension.
    for (const auto& [extensionId, table] : extensions)
        if (name == extensionId)
            return table;
    return nullptr;
}

void ClapHost::called (const char* what, bool mainThreadOnly)
{
    const std::lock_guard<std::mutex> guard (lock);
    // Repeated calls give repeated entries, which requests() relies on. A state.mark_dirty from an
    // audio thread lands in both lists, a request_callback from there in this one alone.
    requested.emplace_back (what);
    if (mainThreadOnly && ! onMainThread())
        wrongThread.emplace_back (what);
}

void ClapHost::onAudioThread (const std::function<void()>& work)
{
    // Joining means that whatever `work` captured by reference need only live until this returns,
    // and that its writes are visible to the caller afterwards.
    audioThread (work).join();
}

std::thread ClapHost::audioThread (std::function<void()> work)
{
    return std::thread (
        [work = std::move (work)]
        {
            // Set before work() so that a thread check made inside it already answers true. The
            // flag is thread-local and ends with the thread, so nothing resets it.
            isAudioThread = true;
            work();
        });
}

std::vector<ClapHost::LogEntry> ClapHost::log() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return entries;
}

std::vector<std::string> ClapHost::misbehaviour() const
{
    std::vector<std::string> found;
    // log() returns a copy and has released the lock by then, so the loop walks a snapshot.
    for (const auto& entry : log())
        if (entry.severity == CLAP_LOG_HOST_MISBEHAVING || entry.severity == CLAP_LOG_PLUGIN_MISBEHAVING)
            found.push_back (entry.message);
    return found;
}

std::vector<std::string> ClapHost::takeMisbehaviour()
{
    // Comes before the guard because misbehaviour() takes the same lock through log().
    auto found = misbehaviour();
    const std::lock_guard<std::mutex> guard (lock);
    // The remaining entries keep their order: a warning, a misbehaviour and an info entry leave
    // the warning, then the info entry.
    entries.erase (std::remove_if (entries.begin(), entries.end(),
                                   [] (const LogEntry& e) {
                                       return e.severity == CLAP_LOG_HOST_MISBEHAVING
                                              || e.severity == CLAP_LOG_PLUGIN_MISBEHAVING;
                                   }),
                   entries.end());
    return found;
}

std::vector<std::string> ClapHost::wrongThreadCalls() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return wrongThread;
}

std::vector<clap_id> ClapHost::timers() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return registeredTimers;
}

void ClapHost::runTimers (const clap_plugin_t& plugin) const
{
    // A plug-in without timer support is left alone. Otherwise the loop runs over the copy from
    // timers() with the lock free, so a handler may register or unregister timers: if the handler
    // for id 1 registers id 3, that one first fires on the next call.
    const auto* timerSupport =
        static_cast<const clap_plugin_timer_support_t*> (plugin.get_extension (&plugin, CLAP_EXT_TIMER_SUPPORT));
    if (timerSupport != nullptr)
        for (const auto id : timers())
            timerSupport->on_timer (&plugin, id);
}

int ClapHost::requests (const std::string& what) const
{
    const std::lock_guard<std::mutex> guard (lock);
    // Names must match in full, so "params.request_flush" does not count the longer audio-thread
    // entry.
    return static_cast<int> (std::count (requested.begin(), requested.end(), what));
}

} // namespace quillfern::test
