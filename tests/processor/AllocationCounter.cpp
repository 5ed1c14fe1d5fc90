/*
 * Replaces the global operator new and delete with malloc and free, and adds one to a shared
 * atomic for each allocation made on a thread whose own flag is on.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

thread_local bool counting = false;
std::atomic<int> allocations{0};

namespace
{
void* allocate(std::size_t size)
{
    if (counting)
        allocations.fetch_add(1);
    // malloc(0) may return null, which would pass for exhausted memory here.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
