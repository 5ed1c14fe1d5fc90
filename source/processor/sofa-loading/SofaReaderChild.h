#pragma once

#include "SofaAnswerSource.h"

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <string>

// One run of orvella-sofa-reader, from its start until it has been reaped, all within one
// deadline. Its standard output is a pipe this side reads through SofaAnswerSource; its
// standard input and error are /dev/null, and it inherits no other descriptor and no signal
// mask or handler of the host. It never outlives this object: whatever is still running when
// the object goes is killed and reaped.
class SofaReaderChild : public SofaAnswerSource
{
  public:
    using Clock = std::chrono::steady_clock;

    explicit SofaReaderChild(Clock::time_point deadline);
    ~SofaReaderChild() override;

    // Runs `program` with the one argument, without a shell. 0, or the errno value of the
    // failure (ENOENT when there is no such program).
    int start(const std::string& program, const std::string& argument);

    bool readExactly(void* into, std::size_t size) override;
    bool isAtEnd() override;

    // Waits for the program to end, until the deadline at the latest, then kills it; reaps it.
    void finish();
    // Kills the program now, if it still runs, and reaps it.
    void stop();
    // Only sends the program SIGKILL, from any thread; the thread that reads its answer then
    // sees it end, and reaps it.
    void kill();

    // The deadline passed while reading or waiting.
    bool timedOut() const { return deadlinePassed; }
    // stop() killed it (after a bad answer or the deadline).
    bool killedHere() const { return killed; }
    // After finish() or stop(): the exit status, or -1 when it did not exit by itself.
    int exitStatus() const { return exitCode; }
    // After finish() or stop(): the signal that ended it, or 0.
    int endingSignal() const { return signalNumber; }

  private:
    bool waitForData();
    int millisecondsLeft() const;
    void record(int status);
    void closePipe();

    Clock::time_point deadline;
    pid_t pid = -1;
    // Held while the process is signalled or reaped, so that kill() from another thread never
    // signals a process id that has been reaped (and may since belong to another process).
    std::mutex reaping;
    bool running = false;
    int readEnd = -1;
    bool deadlinePassed = false;
    bool killed = false;
    int exitCode = -1;
    int signalNumber = 0;
};
