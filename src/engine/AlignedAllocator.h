#pragma once

#include <cstddef>
#include <new>

namespace velmo
{
// Allocator for containers whose storage must start on an `alignment`-byte boundary, for
// example so that no vector load of a kernel row straddles two cache lines.
template <typename T, std::size_t alignment>
struct AlignedAllocator
{
    using value_type = T;

    template <typename U>
    struct rebind
    {
        using other = AlignedAllocator<U, alignment>;
    };

    AlignedAllocator() noexcept = default;

    template <typename U>
    AlignedAllocator (const AlignedAllocator<U, alignment>&) noexcept
    {
    }

    T* allocate (std::size_t count)
    {
        return static_cast<T*> (::operator new (count * sizeof (T), std::align_val_t { alignment }));
    }

    void deallocate (T* p, std::size_t) noexcept
    {
        ::operator delete (p, std::align_val_t { alignment });
    }

    template <typename U>
    bool operator== (const AlignedAllocator<U, alignment>&) const noexcept
    {
        return true;
    }
};
} // namespace velmo
