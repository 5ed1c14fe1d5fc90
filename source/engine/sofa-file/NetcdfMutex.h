#pragma once

#include <mutex>

// netCDF-C and the HDF5 library under it keep global state without any locking of their
// own, and several plug-in instances (or a state restore and the message thread) may read
// SOFA files at the same time. Every netCDF call anywhere in the process must therefore be
// made while holding this one mutex.
std::mutex& netcdfMutex();
