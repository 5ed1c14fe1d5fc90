/*
 * Runs a separate program for each file and turns its answer, its way of ending and the time it
 * took into either a filled set or a one-line reason. A read works out its limit, starts the
 * child, lists it through Tracking, takes in the answer, and stops or finishes the child before
 * explain() judges the outcome. The settings, the cancelled flag and the list of running children
 * share settingsMutex, which is not held while a child is read, so cancel() can cut in from
 * another thread.
 */
#include "SofaReaderProcess.h"

#include "CompanionLocation.h"
#include "SofaAnswerReader.h"
#include "SofaReaderChild.h"

#include <signal.h>
#include <string.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

namespace
{
constexpr std::uintmax_t bytesPerExtraSecond = std::uintmax_t{16} << 20;

std::string seconds(std::chrono::milliseconds limit)
{
    // %g drops trailing zeros: 20000 ms gives "20 s", 1500 ms gives "1.5 s".
    char text[32];
    std::snprintf(text, sizeof text, "%g s", static_cast<double>(limit.count()) / 1000.0);
    return text;
}

std::string signalName(int signal)
{
    // Gives the name without its prefix ("SEGV"), or null for a number it does not know.
    const char* abbreviation = ::sigabbrev_np(signal);
    return abbreviation != nullptr ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
}

// A signal that the program raises on itself when it meets something it cannot handle, as
// opposed to one sent from outside (the system running out of memory, a user, a shutdown).
bool isCrash(int signal)
{
    switch (signal)
    {
        case SIGSEGV:
        case SIGBUS:
        case SIGABRT:
        case SIGFPE:
        case SIGILL:
        case SIGTRAP:
        case SIGSYS:
            return true;
        default:
            return false;
    }
}

// Empty when the answer stands, else why the load failed.
std::string explain(const SofaReaderChild& child, const SofaAnswerReader& answer,
                    SofaAnswerReader::Outcome outcome, std::chrono::milliseconds limit)
{
    const std::string stopped = "the SOFA reader stopped: ";
    // The order of these tests matters. A child killed at the deadline also counts as killed here
    // and ended by SIGKILL, so the timeout must be asked about first.
    if (child.timedOut())
        return stopped + "timed out after " + seconds(limit);
    // Before the signal test, since stop() leaves SIGKILL as the ending signal and would hide the
    // bad answer.
    if (outcome == SofaAnswerReader::Outcome::malformed && child.killedHere())
        return stopped + "malformed answer (" + answer.reason() + ")";
    // A child killed by cancel() ends up here as "killed (SIGKILL)", because kill() does not set
    // killedHere().
    if (child.endingSignal() != 0)
        return stopped + (isCrash(child.endingSignal()) ? "crashed on this file (" : "killed (") +
               signalName(child.endingSignal()) + ")";
    if (child.exitStatus() > 0)
        return stopped + "exited with status " + std::to_string(child.exitStatus());
    // The answer broke off, yet neither a signal nor a failing exit status explains it.
    if (outcome == SofaAnswerReader::Outcome::malformed)
        return stopped + "malformed answer (" + answer.reason() + ")";
    if (outcome == SofaAnswerReader::Outcome::refusal)
        return answer.reason();
    return {};
}
} // namespace

SofaReaderProcess::SofaReaderProcess() : program(locateCompanion("orvella-sofa-reader", CompanionKind::program)) {}

void SofaReaderProcess::setProgram(const std::string& path)
{
    const std::lock_guard<std::mutex> lock(settingsMutex);
    program = path;
}

std::string SofaReaderProcess::getProgram() const
{
    const std::lock_guard<std::mutex> lock(settingsMutex);
    return program;
}

void SofaReaderProcess::setTimeLimit(std::chrono::milliseconds base)
{
    const std::lock_guard<std::mutex> lock(settingsMutex);
    baseLimit = base;
}

std::chrono::milliseconds SofaReaderProcess::timeLimitFor(std::uintmax_t fileBytes) const
{
    const std::lock_guard<std::mutex> lock(settingsMutex);
    // Whole seconds only: with a 20 s base, 40 MiB gives 22 s, while 1000 MiB would give 82 s and
    // is capped at 60 s.
    const auto extra = std::chrono::seconds(fileBytes / bytesPerExtraSecond);
    return std::min<std::chrono::milliseconds>(baseLimit + extra, 3 * baseLimit);
}

bool SofaReaderProcess::read(const std::string& path, SofaHrirSet& set, std::string& reason) const
{
    set.clear();
    std::error_code sizeError;
    const auto fileBytes = std::filesystem::file_size(path, sizeError);
    // A file whose size cannot be read gets the base limit, and the program is still started on
    // it.
    const auto limit = timeLimitFor(sizeError ? 0 : fileBytes);
    const std::string programPath = getProgram();
    const std::string cancelledReason = "the SOFA load was cancelled";
    if (isCancelled())
    {
        reason = cancelledReason;
        return false;
    }

    SofaReaderChild child(SofaReaderChild::Clock::now() + limit);
    if (const int error = child.start(programPath, path); error != 0)
    {
        reason = error == ENOENT
                     ? "the SOFA reader is missing: " + programPath
                     : "the SOFA reader cannot be started: " + std::system_category().message(error);
        return false;
    }
    // Started before it is listed, so that a cancel() in between finds it refused here.
    const Tracking tracking(*this, child);
    if (!tracking.admitted)
    {
        reason = cancelledReason;
        return false;
    }

    SofaAnswerReader answer(child);
    SofaAnswerReader::Outcome outcome = SofaAnswerReader::Outcome::malformed;
    try
    {
        outcome = answer.read(set);
    }
    catch (const std::bad_alloc&)
    {
        set.clear();
        reason = "out of memory for the set";
        return false;
    }
    // A wrong answer is not worth waiting for; one that stopped short tells more by how the
    // program ended.
    if (outcome == SofaAnswerReader::Outcome::malformed && !answer.endedEarly())
        child.stop();
    else
        child.finish();

    reason = explain(child, answer, outcome, limit);
    if (reason.empty())
        return true;
    // The set may already be filled, for instance when a complete answer is followed by a failing
    // exit status.
    set.clear();
    return false;
}

bool SofaReaderProcess::isCancelled() const
{
    const std::lock_guard<std::mutex> lock(settingsMutex);
    return cancelled;
}

void SofaReaderProcess::cancel()
{
    // The flag and the kills share one lock with Tracking, so a child is either listed and killed
    // here or refused.
    const std::lock_guard<std::mutex> lock(settingsMutex);
    cancelled = true;
    for (SofaReaderChild* child : running)
        child->kill();
}

SofaReaderProcess::Tracking::Tracking(const SofaReaderProcess& owner, SofaReaderChild& child)
    : owner(owner), child(child)
{
    const std::lock_guard<std::mutex> lock(owner.settingsMutex);
    admitted = !owner.cancelled;
    if (admitted)
        owner.running.push_back(&child);
}

SofaReaderProcess::Tracking::~Tracking()
{
    // Tracking is declared after the child in read() and so is destroyed first: the list never
    // holds a pointer to a destroyed child.
    const std::lock_guard<std::mutex> lock(owner.settingsMutex);
    std::erase(owner.running, &child);
}
