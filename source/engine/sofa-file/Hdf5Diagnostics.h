#pragma once

// HDF5 prints a diagnostic to stderr for every error it meets, and opening a netCDF-4 file
// meets several as a matter of course (netCDF probes for optional attributes). netCDF turns
// the printing off once, but HDF5 keeps that setting per thread, so every other thread that
// reads a SOFA file (a background load, a host restoring its project on a thread of its own)
// would fill the host's log. Call with netcdfMutex() held, before any netCDF call.
void silenceHdf5DiagnosticsOnThisThread();
