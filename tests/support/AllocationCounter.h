#pragma once

// Counts heap allocations and frees made by the calling thread while a
// counting scope is open. It replaces malloc, free, calloc, realloc and the
// global operator new and delete for the whole test program.

namespace quillfern::test
{

struct AllocationCount
{
    long allocations = 0;
    long frees = 0;

    bool none() const noexcept { return allocations == 0 && frees == 0; }
};

// True when this build can count (not under a sanitizer, which owns malloc,
// nor on Windows, where a module allocates from its own runtime).
bool allocationCountingAvailable() noexcept;

class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter() noexcept;

    AllocationCount count() const noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;
};

} // namespace quillfern::test
