/*
 * Clears HDF5's automatic error handler once for each thread that calls.
 */
#include "Hdf5Diagnostics.h"

#include <hdf5.h>

void silenceHdf5DiagnosticsOnThisThread()
{
    thread_local bool silenced = false;
    if (silenced)
        return;
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    silenced = true;
}
