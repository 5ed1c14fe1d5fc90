#pragma once

// Turns SIGINT and SIGTERM into a flag that the render loop checks between blocks, so that
// an interrupted render still removes its temporary file before the program exits. A file
// size limit, and a pipe closed by its reader, are likewise turned into ordinary write errors.
class InterruptSignals
{
  public:
    static void install();

    // The signal caught, or 0 while none has arrived.
    static int caught();
};
