#pragma once

#include <atomic>

// Calls into the C library that the audio thread must never make, counted on threads whose
// `counting` (AllocationCounter.h) is on: taking a mutex, opening, reading, seeking in or
// looking up a file, the C allocations (malloc, calloc, realloc) that JUCE's containers
// make without operator new (and that operator new makes in turn), and freeing memory. A test process that links AudioThreadCalls.cpp routes these functions
// through its counters before the C library's own.
extern std::atomic<int> mutexLocks;
extern std::atomic<int> fileCalls;
extern std::atomic<int> heapCalls;
extern std::atomic<int> heapReleases;
