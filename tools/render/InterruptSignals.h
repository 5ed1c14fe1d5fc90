#pragma once

// Turns SIGINT and SIGTERM into a flag that the render loop checks between blocks, so that
// an interrupted render still removes its temporary file before the program exits. A file
// size limit is likewise turned into an ordinary write error.
class InterruptSignals
{
  public:
    static void install();

    // The signal caught, or 0 while none has arrived.
    static int caught();
};
