#include "HeapAllocations.h"

#include <cerrno>
#include <cstddef>

// glibc's own entry points, which the replacements below pass every call on to. (The
// replacements are noexcept, as glibc declares the functions they replace.)
extern "C"
{
void* __libc_malloc(std::size_t size) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* pointer, std::size_t size) noexcept;
void* __libc_memalign(std::size_t alignment, std::size_t size) noexcept;
void __libc_free(void* pointer) noexcept;
}

namespace
{
// Plain thread-local values: reading them allocates nothing, also in the first call of a thread.
thread_local bool counting = false;
thread_local int counted = 0;

void note()
{
    if (counting)
        ++counted;
}
} // namespace

HeapAllocations::HeapAllocations() : wasCounting(counting), start(counted)
{
    counting = true;
}

HeapAllocations::~HeapAllocations()
{
    counting = wasCounting;
}

int HeapAllocations::count() const
{
    return counted - start;
}

extern "C"
{
void* malloc(std::size_t size) noexcept
{
    note();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    note();
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) noexcept
{
    note();
    return __libc_realloc(pointer, size);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    note();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    note();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    note();
    void* pointer = __libc_memalign(alignment, size);
    if (pointer == nullptr)
        return ENOMEM;
    *result = pointer;
    return 0;
}

void free(void* pointer) noexcept
{
    __libc_free(pointer);
}
}
