#pragma once

#include <atomic>

// A value shared between the audio thread, the message thread and the editor without a
// lock. Every read and write is whole (no torn floats) and free of data races, but imposes
// no ordering: each side only needs the latest value, never a consistent group of values.
template <typename T>
class RelaxedAtomic
{
public:
    constexpr RelaxedAtomic(T initial = T{}) noexcept : value(initial) {}
    RelaxedAtomic(const RelaxedAtomic&) = delete;
    RelaxedAtomic& operator=(const RelaxedAtomic&) = delete;

    T get() const noexcept { return value.load(std::memory_order_relaxed); }
    void set(T newValue) noexcept { value.store(newValue, std::memory_order_relaxed); }

    operator T() const noexcept { return get(); }
    RelaxedAtomic& operator=(T newValue) noexcept
    {
        set(newValue);
        return *this;
    }

    // Takes the value and clears it in one step, so a request raised in between is not lost.
    T exchange(T newValue) noexcept { return value.exchange(newValue, std::memory_order_relaxed); }

private:
    std::atomic<T> value;
    static_assert(std::atomic<T>::is_always_lock_free);
};
