#pragma once

#include <atomic>

// Calls into the C library that the audio thread must never make, counted on threads whose
// `counting` (AllocationCounter.h) is on: taking a mutex, and opening, reading, seeking in or
// looking up a file. A test process that links AudioThreadCalls.cpp routes these functions
// through its counters before the C library's own.
extern std::atomic<int> mutexLocks;
extern std::atomic<int> fileCalls;
