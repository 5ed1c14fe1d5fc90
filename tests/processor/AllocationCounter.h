#pragma once

#include <atomic>

// Every heap allocation of a test process that links AllocationCounter.cpp passes through its
// operator new; while `counting` is on for a thread, each one that thread makes is counted.
// The audio path must not allocate at all; the message thread, which runs the window, may.
extern thread_local bool counting;
extern std::atomic<int> allocations;
