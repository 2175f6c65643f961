#pragma once

#include <cstddef>

// Counts heap allocations and frees made on the calling thread while a guard is alive, so a
// test can prove that an audio-thread path touches no heap. It sees operator new/delete and
// malloc, calloc, realloc and free (the latter through the linker's --wrap option, which
// covers the product's code and JUCE's).
class AllocationGuard
{
public:
    AllocationGuard();
    ~AllocationGuard();

    std::size_t allocations() const noexcept;
    std::size_t frees() const noexcept;

    AllocationGuard (const AllocationGuard&) = delete;
    AllocationGuard& operator= (const AllocationGuard&) = delete;

private:
    std::size_t startAllocations, startFrees;
    bool wasActive;
};
