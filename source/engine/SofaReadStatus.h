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
    // The library's text for netcdfCode (taken while the library was locked), or "".
    const char* netcdfText = "";

    // One line such as: missing variable: Data.IR (NetCDF: Variable not found)
    std::string message() const;

    static const char* describe(SofaReadError error);
};
