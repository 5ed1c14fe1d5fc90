/*
 * Counts C library calls made on threads whose `counting` is on by defining the functions under
 * the library's own names, so that the test process's calls land here first. A call adds to one of
 * four shared counters and is then forwarded with its arguments unchanged, so the caller sees the
 * library's own result. The allocator functions forward straight to the `__libc_` entry points;
 * the mutex and file functions look up their targets with dlsym on first use and keep them in a
 * static of their own.
 */
#include "AudioThreadCalls.h"

#include "AllocationCounter.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>

// Nothing here sets the counters back, so a reader has to zero them or compare two readings. They
// are atomic because several counting threads may add at once.
std::atomic<int> mutexLocks{0};
std::atomic<int> fileCalls{0};
std::atomic<int> heapCalls{0};
std::atomic<int> heapReleases{0};

namespace
{
// The C library's own function behind the name this file defines. Resolved on first use:
// dlsym takes its locks inside the C library, which does not come back through these names.
template<class Function>
Function next(std::atomic<Function>& cache, const char* name)
{
    // Two threads may both find the cache empty; both then look up the same name and store the
    // same address, so no lock is needed, which matters inside pthread_mutex_lock.
    auto function = cache.load(std::memory_order_acquire);
    if (function == nullptr)
    {
        // RTLD_NEXT searches the objects loaded after this one; an ordinary lookup could return
        // the function defined here, which would then call itself without end.
        function = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
        cache.store(function, std::memory_order_release);
    }
    return function;
}

// Called before forwarding, so a call that fails, such as opening a missing path, counts as well.
void countFileCall()
{
    if (counting)
        fileCalls.fetch_add(1);
}
} // namespace

extern "C"
{
    // The C library's allocator under its own names, which dlsym does not need.
    void* __libc_malloc(size_t bytes);
    void* __libc_calloc(size_t count, size_t bytes);
    void* __libc_realloc(void* memory, size_t bytes);
    void __libc_free(void* memory);

    // Does not use next(): dlsym can allocate, and a malloc that waited for dlsym would re-enter
    // itself before its cache was filled.
    void* malloc(size_t bytes) noexcept
    {
        if (counting)
            heapCalls.fetch_add(1);
        return __libc_malloc(bytes);
    }

    void* calloc(size_t count, size_t bytes) noexcept
    {
        if (counting)
            heapCalls.fetch_add(1);
        return __libc_calloc(count, bytes);
    }

    // Counts as one allocation call and no release, even when the block moves.
    void* realloc(void* memory, size_t bytes) noexcept
    {
        if (counting)
            heapCalls.fetch_add(1);
        return __libc_realloc(memory, bytes);
    }

    void free(void* memory) noexcept
    {
        // Freeing null releases nothing and is left out of the count.
        if (counting && memory != nullptr)
            heapReleases.fetch_add(1);
        __libc_free(memory);
    }

    int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept
    {
        // Constant-initialised, so the static needs no guard that might itself lock on first use.
        static std::atomic<int (*)(pthread_mutex_t*)> real{nullptr};
        if (counting)
            mutexLocks.fetch_add(1);
        return next(real, "pthread_mutex_lock")(mutex);
    }

    int open(const char* path, int flags, ...)
    {
        static std::atomic<int (*)(const char*, int, ...)> real{nullptr};
        countFileCall();
        mode_t mode = 0;
        // Callers pass a mode just when a file may be created; reading it otherwise would be
        // undefined. O_TMPFILE shares bits with O_DIRECTORY, so the whole mask is compared: a
        // plain O_DIRECTORY open must not match.
        if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)
        {
            va_list arguments;
            va_start(arguments, flags);
            mode = static_cast<mode_t>(va_arg(arguments, int));
            va_end(arguments);
        }
        return next(real, "open")(path, flags, mode);
    }

    // On x86-64 the C library's open64 is its open (files are large there anyway).
    int open64(const char* path, int flags, ...) __attribute__((alias("open")));

    ssize_t read(int descriptor, void* buffer, size_t bytes)
    {
        static std::atomic<ssize_t (*)(int, void*, size_t)> real{nullptr};
        countFileCall();
        return next(real, "read")(descriptor, buffer, bytes);
    }

    ssize_t pread64(int descriptor, void* buffer, size_t bytes, off64_t offset)
    {
        static std::atomic<ssize_t (*)(int, void*, size_t, off64_t)> real{nullptr};
        countFileCall();
        return next(real, "pread64")(descriptor, buffer, bytes, offset);
    }

    off_t lseek(int descriptor, off_t offset, int whence) noexcept
    {
        static std::atomic<off_t (*)(int, off_t, int)> real{nullptr};
        countFileCall();
        return next(real, "lseek")(descriptor, offset, whence);
    }

    int access(const char* path, int mode) noexcept
    {
        static std::atomic<int (*)(const char*, int)> real{nullptr};
        countFileCall();
        return next(real, "access")(path, mode);
    }

    int stat(const char* __restrict path, struct stat* __restrict status) noexcept
    {
        static std::atomic<int (*)(const char*, struct stat*)> real{nullptr};
        countFileCall();
        return next(real, "stat")(path, status);
    }

    // The 64-bit names are separate symbols: callers built for large files bind to them and would
    // pass the plain versions uncounted.
    off64_t lseek64(int descriptor, off64_t offset, int whence) noexcept
    {
        static std::atomic<off64_t (*)(int, off64_t, int)> real{nullptr};
        countFileCall();
        return next(real, "lseek64")(descriptor, offset, whence);
    }

    int stat64(const char* __restrict path, struct stat64* __restrict status) noexcept
    {
        static std::atomic<int (*)(const char*, struct stat64*)> real{nullptr};
        countFileCall();
        return next(real, "stat64")(path, status);
    }

    int fstat64(int descriptor, struct stat64* status) noexcept
    {
        static std::atomic<int (*)(int, struct stat64*)> real{nullptr};
        countFileCall();
        return next(real, "fstat64")(descriptor, status);
    }

    int fstat(int descriptor, struct stat* status) noexcept
    {
        static std::atomic<int (*)(int, struct stat*)> real{nullptr};
        countFileCall();
        return next(real, "fstat")(descriptor, status);
    }
}
