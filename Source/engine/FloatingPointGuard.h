#pragma once

// Some hosts run their plug-ins with floating-point exceptions unmasked (runtimes
// of other languages do so by default), so that an invalid operation, a division
// by zero or an overflow anywhere in a plug-in kills the host. Every call a host
// makes into our code holds one of these: while it lives, every exception is
// masked and denormals are flushed to zero, in the SSE unit and in the x87 unit
// (which some C libraries' maths functions still use); when it ends, the caller
// gets back its own modes and its own exception flags, so that nothing raised
// inside is left pending for the host to trip over. No allocation, no lock: safe
// on the audio thread.

#include <cstdint>

namespace quillfern
{

class ScopedFloatingPointGuard
{
public:
    ScopedFloatingPointGuard() noexcept
    {
        // fnstenv also masks every x87 exception; fnclex clears the x87 flags.
        __asm__ volatile("fnstenv %0\n\tfnclex" : "=m"(savedX87) : : "memory");
        __asm__ volatile("stmxcsr %0" : "=m"(savedMxcsr) : : "memory");
        const std::uint32_t quiet = (savedMxcsr | allMasks | flushToZero | denormalsAreZero) & ~allFlags;
        __asm__ volatile("ldmxcsr %0" : : "m"(quiet) : "memory");
    }

    ~ScopedFloatingPointGuard() noexcept
    {
        __asm__ volatile("fldenv %0" : : "m"(savedX87) : "memory");
        __asm__ volatile("ldmxcsr %0" : : "m"(savedMxcsr) : "memory");
    }

    ScopedFloatingPointGuard (const ScopedFloatingPointGuard&) = delete;
    ScopedFloatingPointGuard& operator= (const ScopedFloatingPointGuard&) = delete;

private:
    // MXCSR: the six exception flags, their six masks, and the two denormal modes.
    static constexpr std::uint32_t allFlags = 0x003f;
    static constexpr std::uint32_t allMasks = 0x1f80;
    static constexpr std::uint32_t denormalsAreZero = 0x0040;
    static constexpr std::uint32_t flushToZero = 0x8000;

    struct X87Environment
    {
        std::uint32_t words[7]; // the 28-byte protected-mode layout fnstenv writes
    };

    X87Environment savedX87;
    std::uint32_t savedMxcsr;
};

} // namespace quillfern
