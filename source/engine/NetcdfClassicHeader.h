#pragma once

// netCDF-C (4.9) hands back a classic-format dimension name by copying as many characters
// as the file says the name has into the caller's buffer, which the API sizes for at most
// NC_MAX_NAME characters: a crafted file overruns it. This check reads the dimension list
// of a classic-family file (CDF-1, CDF-2, CDF-5) before the library does.
//
// Returns false when path is a classic-family file whose dimension list holds a name longer
// than NC_MAX_NAME characters or ends before it is complete (the library would then take
// names from beyond the end of the file). Any other file, readable or not, passes: the
// library judges it.
bool classicDimensionNamesFit(const char* path);
