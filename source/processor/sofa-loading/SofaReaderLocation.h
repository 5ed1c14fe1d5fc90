#pragma once

#include <string>

// Where the orvella-sofa-reader that this binary runs lives: beside the binary that holds this
// code (the plug-in's library inside its VST3 or LV2 bundle or next to the VST2 library, the
// Standalone program, a command-line tool, a test), or, for a program installed in a bin/
// folder, in ../lib/orvella. Found from the loaded binary itself, never through PATH, so a
// plug-in always runs the reader it was installed with. Returns the first of the two that is
// an executable file, else the first one (for the message that it is missing).
std::string locateSofaReaderProgram();
