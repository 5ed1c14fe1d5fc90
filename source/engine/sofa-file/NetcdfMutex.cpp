/*
 * Holds the process's one mutex, constructed thread-safely on first use.
 */
#include "NetcdfMutex.h"

std::mutex& netcdfMutex()
{
    static std::mutex mutex;
    return mutex;
}
