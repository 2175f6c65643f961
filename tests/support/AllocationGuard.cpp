/*
 * Counts heap calls in thread-local counters that move only while a guard is active on that
 * thread. C calls arrive through the __wrap_ functions and C++ ones through the replaced
 * operators; both note the call, then go on to a __real_ function or posix_memalign. A guard keeps
 * the counts it found when made and reports the difference, so the counters are never reset.
 * Guards on one thread must end in reverse order of their making, since each puts back the active
 * flag it found.
 */
#include "support/AllocationGuard.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool active = false;
thread_local std::size_t allocationCount = 0;
thread_local std::size_t freeCount = 0;

void noteAllocation() noexcept
{
    if (active)
        ++allocationCount;
}

void noteFree (void* p) noexcept
{
    // Freeing null releases nothing, so it is not counted.
    if (active && p != nullptr)
        ++freeCount;
}
} // namespace

extern "C"
{
void* __real_malloc (std::size_t);
void* __real_calloc (std::size_t, std::size_t);
void* __real_realloc (void*, std::size_t);
void __real_free (void*);

void* __wrap_malloc (std::size_t size)
{
    noteAllocation();
    return __real_malloc (size);
}

void* __wrap_calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __real_calloc (count, size);
}

void* __wrap_realloc (void* p, std::size_t size)
{
    // Counts as one allocation and no free, even when the block moves or size is 0.
    noteAllocation();
    return __real_realloc (p, size);
}

void __wrap_free (void* p)
{
    noteFree (p);
    __real_free (p);
}
}

// Calls __real_malloc because malloc would be routed to __wrap_malloc and count the same request
// twice. A size of 0 becomes 1, as malloc (0) may return null, which would be thrown here as a
// failure.
void* operator new (std::size_t size)
{
    noteAllocation();
    if (void* p = __real_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }

void* operator new (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    void* p = nullptr;
    if (posix_memalign (&p, static_cast<std::size_t> (alignment), size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return p;
}

void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }

// Every form of new is replaced, so that each allocation and its delete come from one family.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __real_malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    noteAllocation();
    void* p = nullptr;
    return posix_memalign (&p, static_cast<std::size_t> (alignment), size == 0 ? 1 : size) == 0 ? p : nullptr;
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
{
    return operator new (size, alignment, tag);
}

// The other deletes end here: free also takes memory from posix_memalign, so the aligned forms
// need no path of their own.
void operator delete (void* p) noexcept
{
    noteFree (p);
    __real_free (p);
}

void operator delete[] (void* p) noexcept { operator delete (p); }
void operator delete (void* p, std::size_t) noexcept { operator delete (p); }
void operator delete[] (void* p, std::size_t) noexcept { operator delete (p); }
void operator delete (void* p, std::align_val_t) noexcept { operator delete (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { operator delete (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { operator delete (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { operator delete (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { operator delete (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { operator delete (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { operator delete (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { operator delete (p); }

// Guards nest: if an outer one starts at 5 and an inner one at 7, one more allocation makes the
// inner report 1 and the outer 3.
AllocationGuard::AllocationGuard()
    : startAllocations (allocationCount), startFrees (freeCount), wasActive (active)
{
    active = true;
}

AllocationGuard::~AllocationGuard() { active = wasActive; }

std::size_t AllocationGuard::allocations() const noexcept { return allocationCount - startAllocations; }
std::size_t AllocationGuard::frees() const noexcept { return freeCount - startFrees; }
