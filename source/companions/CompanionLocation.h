#pragma once

#include <string>

// What a companion file must be for a binary to use it.
enum class CompanionKind
{
    program, // an executable file (orvella-sofa-reader)
    module   // a file to load (orvella-media.so)
};

// Where a file that this binary uses and that is installed with it lives: beside the binary
// that holds this code (the plug-in's library inside its VST3 or LV2 bundle or next to the
// VST2 library, the Standalone program, a command-line tool, a test), or, for a program
// installed in a bin/ folder, in ../lib/orvella. Found from the loaded binary itself, never
// through PATH or the library search path, so a binary always uses the companions it was
// installed with. Returns the first of the two that is a file of that kind, else the first
// one (for the message that it is missing).
std::string locateCompanion(const std::string& fileName, CompanionKind kind);
