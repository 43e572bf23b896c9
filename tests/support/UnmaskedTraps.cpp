/*
 * Turns floating-point exceptions into a process exit that reports which case was running, and
 * supplies signals, settings and sweep values to run that way. The constructor stores the case
 * name, clears old flags, installs the reporter and unmasks; the destructor puts the earlier mask
 * back. The mask belongs to the calling thread, but the case name sits in one buffer for the whole
 * process, so a nested scope overwrites the outer one's name.
 */
#include "support/UnmaskedTraps.h"

#include <cfenv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <float.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace quillfern::test
{

namespace
{
    // Plain fixed storage, so the trap reporter can read it without allocating.
    char during[256] = {};

#ifdef _WIN32
    LONG CALLBACK reportTrap (EXCEPTION_POINTERS* exception)
    {
        const auto code = exception->ExceptionRecord->ExceptionCode;
        // A vectored handler sees exceptions of every kind in the process, so those that are not
        // floating-point traps are passed on.
        if (code != EXCEPTION_FLT_INVALID_OPERATION && code != EXCEPTION_FLT_DIVIDE_BY_ZERO
            && code != EXCEPTION_FLT_OVERFLOW && code != STATUS_FLOAT_MULTIPLE_TRAPS)
            return EXCEPTION_CONTINUE_SEARCH;

        std::fprintf (stderr, "floating-point trap (0x%08lx at %p) during: %s\n", static_cast<unsigned long> (code),
                      exception->ExceptionRecord->ExceptionAddress, during);
        std::fflush (stderr);
        TerminateProcess (GetCurrentProcess(), 3);
        return EXCEPTION_CONTINUE_SEARCH;
    }
#else
    constexpr int trapped = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

    void reportTrap (int)
    {
        constexpr char prefix[] = "floating-point trap during: ";
        // write and _exit are async-signal-safe, which stdio and exit are not. Returning from the
        // handler would run the faulting instruction again.
        [[maybe_unused]] auto written = write (2, prefix, sizeof (prefix) - 1);
        written = write (2, during, strnlen (during, sizeof (during)));
        written = write (2, "\n", 1);
        _exit (3);
    }
#endif

    constexpr int frames = 512;
    constexpr double pi = 3.14159265358979323846;
} // namespace

ScopedUnmaskedTraps::ScopedUnmaskedTraps (const std::string& what)
{
    now (what);
    std::feclearexcept (FE_ALL_EXCEPT);
#ifdef _WIN32
    // Clearing a mask bit unmasks the exception, for both units.
    static const auto handler = AddVectoredExceptionHandler (1, reportTrap);
    // The static registers the handler once, however many scopes are made.
    static_cast<void> (handler);
    _clearfp();
    // With a zero mask, _controlfp changes nothing and returns the current control word.
    previous = _controlfp (0, 0);
    _controlfp (previous & ~static_cast<unsigned int> (_EM_INVALID | _EM_ZERODIVIDE | _EM_OVERFLOW), _MCW_EM);
#else
    std::signal (SIGFPE, reportTrap);
    previous = static_cast<unsigned int> (fegetexcept());
    feenableexcept (trapped);
#endif
}

ScopedUnmaskedTraps::~ScopedUnmaskedTraps()
{
#ifdef _WIN32
    _clearfp();
    _controlfp (previous, _MCW_EM);
#else
    // feenableexcept only adds traps, so the three are switched off first, then those enabled
    // before this scope are added back.
    fedisableexcept (trapped);
    feenableexcept (static_cast<int> (previous));
#endif
}

bool ScopedUnmaskedTraps::unmasked()
{
#ifdef _WIN32
    return (_controlfp (0, 0) & (_EM_INVALID | _EM_ZERODIVIDE | _EM_OVERFLOW)) == 0;
#else
    return (fegetexcept() & trapped) == trapped;
#endif
}

void ScopedUnmaskedTraps::now (const std::string& what)
{
    // Copies at most 255 characters, so the last byte stays zero and a longer name is cut but
    // still terminated.
    std::strncpy (during, what.c_str(), sizeof (during) - 1);
}

std::vector<TrapSignal> trapSignals()
{
    const auto block = [] (auto left, auto right)
    {
        std::vector<std::vector<float>> c (2, std::vector<float> (frames));
        for (int i = 0; i < frames; ++i)
        {
            c[0][(size_t) i] = static_cast<float> (left (i));
            c[1][(size_t) i] = static_cast<float> (right (i));
        }
        return c;
    };
    // The decay stops at sample 48, and the remaining 464 samples are exact zeros.
    const auto hit = [] (int i) { return i < 48 ? std::exp (-i / 8.0) * std::sin (i * 0.9) : 0.0; };
    const auto sine = [] (int i) { return 0.5 * std::sin (2.0 * pi * 440.0 * i / 48000.0); };
    const auto silence = [] (int) { return 0.0; };
    // 3.0e38 is still finite as a float, whose largest value is about 3.4e38, but merely doubling
    // it in float overflows.
    return {
        { "hit then silence", block (hit, hit) },
        { "sine beside a silent channel", block (sine, silence) },
        { "silence", block (silence, silence) },
        { "under the silence floor", block ([] (int i) { return i % 2 ? 3e-9 : -1e-30; },
                                            [] (int i) { return i % 3 ? 1e-40 : 0.0; }) }, // a float denormal
        { "full scale", block ([] (int i) { return (i / 7) % 2 ? 1.0 : -1.0; }, [] (int) { return 1.0; }) },
        { "far past full scale",
          block ([] (int i) { return (i / 5) % 2 ? 3.0e38 : -64.0; }, [] (int i) { return i < 256 ? 8.0 : 0.0; }) },
    };
}

std::vector<TrapSetting> trapSettings()
{
    return { { 0.0f, 0.0f, 1.0f }, { 1.0f, 1.0f, 1.0f }, { 0.3f, 0.6f, 1.0f }, { 0.5f, 0.5f, 0.0f } };
}

std::vector<float> automationSweep()
{
    return { 0.0f, 1.0f, 0.5f, -1.0f, 2.0f, 1e-30f, 0.999f, 3.4e38f, -0.0f, 0.25f };
}

} // namespace quillfern::test
