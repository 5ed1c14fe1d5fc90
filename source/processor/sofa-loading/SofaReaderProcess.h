#pragma once

#include "SofaHrirSet.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class SofaReaderChild;

// Reads SOFA files through orvella-sofa-reader, a program of its own, so that a file that
// crashes the netCDF or HDF5 libraries, or hangs them, ends that program instead of the host.
//
// Time limit: the base limit (20 s), plus 1 s for every 16 MiB of the file, at most three
// times the base limit; a legitimately large set takes longer to read than a small one, and
// the largest the reader accepts (128 MiB of responses) stays well within it. A program that
// has not answered and ended by then is killed.
//
// Safe to use from several threads at once; never on the audio thread (it starts a process,
// waits for it and allocates the set).
class SofaReaderProcess
{
  public:
    static constexpr std::chrono::milliseconds defaultTimeLimit{20000};

    // Runs orvella-sofa-reader where locateCompanion() finds it.
    SofaReaderProcess();

    // Another program, and another base limit (the tests use stand-ins and short limits).
    void setProgram(const std::string& path);
    std::string getProgram() const;
    void setTimeLimit(std::chrono::milliseconds base);

    // The limit for a file of `fileBytes` bytes, by the rule above.
    std::chrono::milliseconds timeLimitFor(std::uintmax_t fileBytes) const;

    // Reads `path` into `set`. On failure the set is empty and `reason` says why in one line:
    // the reader's own text when it refused the file, or what went wrong with the program
    // ("the SOFA reader stopped: crashed on this file (SIGSEGV)", "... timed out after 20 s",
    // "the SOFA reader is missing: <path>").
    bool read(const std::string& path, SofaHrirSet& set, std::string& reason) const;

    // Kills the programs of the reads still running, whose reads then fail at once, and makes
    // every later read fail without starting one: for an owner that is going away.
    void cancel();

  private:
    bool isCancelled() const;

    // Lists a running child for cancel() for as long as it lives.
    struct Tracking
    {
        Tracking(const SofaReaderProcess& owner, SofaReaderChild& child);
        ~Tracking();
        const SofaReaderProcess& owner;
        SofaReaderChild& child;
        bool admitted = false;
    };

    mutable std::mutex settingsMutex;
    std::string program;
    std::chrono::milliseconds baseLimit{defaultTimeLimit};
    // Guarded by settingsMutex: the children of the reads in progress.
    mutable std::vector<SofaReaderChild*> running;
    bool cancelled = false;
};
