#pragma once

// netCDF-C (4.9) trusts the counts and lengths in a classic-format header more than it
// should: a dimension name is copied into the caller's buffer with the length the file
// states, which may exceed NC_MAX_NAME, and a list count in the billions makes it allocate
// gigabytes and, when that fails, write through a null pointer. A crafted file of a few
// hundred bytes can do either. This check walks the header of a classic-family file (CDF-1,
// CDF-2, CDF-5) before the library does and refuses one that could not have been written:
// a name longer than NC_MAX_NAME characters, or any list, name or value that does not fit
// in the bytes the file has left.
//
// Returns false for such a header. Any other file, readable or not and in any other
// format, passes: the library judges it.
bool classicHeaderIsPlausible(const char* path);
