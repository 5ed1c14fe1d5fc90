#pragma once

#include <string>

// Why readSofaFile refused a file, for tools that can show it (the plug-in only looks at
// the int result).
enum class SofaReadError
{
    none,
    cannotOpen,
    corruptHeader,
    missingDimension,
    notSofa,
    wrongConvention,
    missingVariable,
    unreadableVariable,
    badDimensions,
    unsupportedReceiverCount,
    badSamplingRate,
    tooLarge,
    nonFiniteData,
    outOfMemory,
};

struct SofaReadStatus
{
    SofaReadError error = SofaReadError::none;
    // The dimension, attribute or variable concerned (a string literal), or "".
    const char* subject = "";
    // The netCDF error code behind the failure, 0 when the check was our own.
    int netcdfCode = 0;
    // The library's text for netcdfCode, or "". Copied while the library is locked: for
    // system errors it comes from strerror, whose buffer another thread may reuse.
    std::string netcdfText;

    // One line such as: missing variable: Data.IR (NetCDF: Variable not found)
    std::string message() const;

    static const char* describe(SofaReadError error);
};
