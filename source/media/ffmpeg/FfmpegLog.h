#pragma once

#include <string>

// FFmpeg's libraries log to stderr on their own; a command-line tool that reports its own
// errors keeps them quiet and passes on the last error they logged, which often says more
// than the error code (which box of an MP4 was missing, which codec a container refused).
// What was logged is kept per thread, so the reader and the writer of a render, on threads
// of their own, each see their own.
class FfmpegLog
{
  public:
    // Sends FFmpeg's messages here instead of to stderr, from the first call on.
    static void quieten();

    // Forgets what was logged, before a call whose failure is then described.
    static void forget();

    // FFmpeg's reason for an error code, with what it logged when that adds anything.
    static std::string describe(int code);
};
