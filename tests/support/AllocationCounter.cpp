/*
 * Counts the heap allocations and frees a thread makes while a ScopedAllocationCounter lives on
 * it. The program's malloc family and operators new and delete are replaced by versions that note
 * each call and pass it on to glibc. The counter's constructor zeroes the thread's tallies and
 * starts the counting, its destructor stops it. Where the replacements are compiled out the
 * tallies stay at zero, so a zero count means something only if allocationCountingAvailable()
 * returns true.
 */
#include "support/AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

// A Windows module links its own runtime's heap (the modules are linked
// statically), which a test program's replacements never see.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(_WIN32)
#define QUILLFERN_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QUILLFERN_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef QUILLFERN_COUNT_ALLOCATIONS
#define QUILLFERN_COUNT_ALLOCATIONS 1
#endif

namespace
{
// Per thread, so that what other threads allocate meanwhile does not show up in the count.
thread_local bool counting = false;
thread_local long allocations = 0;
thread_local long frees = 0;

// Without the replacements nothing calls this, hence maybe_unused.
[[maybe_unused]] void noteAllocation() noexcept
{
    if (counting)
        ++allocations;
}

[[maybe_unused]] void noteFree (void* p) noexcept
{
    // Freeing null releases nothing and is not counted.
    if (counting && p != nullptr)
        ++frees;
}
} // namespace

namespace quillfern::test
{

bool allocationCountingAvailable() noexcept
{
    return QUILLFERN_COUNT_ALLOCATIONS != 0;
}

// Scopes on one thread must not nest: an inner one zeroes the outer one's tallies and ends its
// counting.
ScopedAllocationCounter::ScopedAllocationCounter() noexcept
{
    allocations = 0;
    frees = 0;
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() noexcept
{
    counting = false;
}

AllocationCount ScopedAllocationCounter::count() const noexcept
{
    return { allocations, frees };
}

} // namespace quillfern::test

#if QUILLFERN_COUNT_ALLOCATIONS

// glibc lets a program replace its allocator and still reach the original
// through these names.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
extern "C" void __libc_free (void*);

extern "C" void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, std::size_t size)
{
    // One allocation, never a free, even if the block moves: malloc, realloc, free gives 2
    // allocations and 1 free.
    noteAllocation();
    return __libc_realloc (p, size);
}

extern "C" int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    noteAllocation();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : 12; // ENOMEM
}

extern "C" void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

extern "C" void free (void* p)
{
    noteFree (p);
    __libc_free (p);
}

void* operator new (std::size_t size)
{
    // The malloc above does the counting; noting it here too would count each new twice. Size 0
    // becomes 1 because malloc (0) may return null, which would throw here.
    if (auto* p = malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return malloc (size == 0 ? 1 : size);
}
void operator delete (void* p) noexcept
{
    free (p);
}
void operator delete[] (void* p) noexcept
{
    free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    free (p);
}

#endif
