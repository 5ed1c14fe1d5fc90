#include "SofaReaderChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace
{
// A pipe end that landed on 0, 1 or 2 (a host that closed its standard streams) would be
// mistaken for the child's own standard stream when the child's descriptors are arranged.
int aboveStandardStreams(int fd)
{
    if (fd > STDERR_FILENO)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

class SpawnSettings
{
  public:
    explicit SpawnSettings(int outputFd)
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // Whatever the host opened without close-on-exec stays with the host.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

        posix_spawnattr_init(&attributes);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSettings()
    {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};
} // namespace

SofaReaderChild::SofaReaderChild(Clock::time_point deadline) : deadline(deadline) {}

SofaReaderChild::~SofaReaderChild()
{
    stop();
    closePipe();
}

int SofaReaderChild::start(const std::string& program, const std::string& argument)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return errno;
    readEnd = aboveStandardStreams(fds[0]);
    const int writeEnd = aboveStandardStreams(fds[1]);
    if (readEnd < 0 || writeEnd < 0)
    {
        const int error = errno;
        if (writeEnd >= 0)
            ::close(writeEnd);
        closePipe();
        return error;
    }
    // Only this end: the flag belongs to the pipe's open file, and the child writes blocking.
    ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) | O_NONBLOCK);

    SpawnSettings settings(writeEnd);
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    const int error =
        ::posix_spawn(&pid, program.c_str(), &settings.actions, &settings.attributes, argv, environ);
    // The child's copy is its standard output; this one must go, or the pipe never ends.
    ::close(writeEnd);
    if (error != 0)
    {
        pid = -1;
        closePipe();
        return error;
    }
    running = true;
    return 0;
}

bool SofaReaderChild::readExactly(void* into, std::size_t size)
{
    auto* next = static_cast<char*>(into);
    while (size > 0)
    {
        const ssize_t got = ::read(readEnd, next, size);
        if (got > 0)
        {
            next += got;
            size -= static_cast<std::size_t>(got);
        }
        else if (got == 0 || (errno != EAGAIN && errno != EINTR) || !waitForData())
        {
            return false;
        }
    }
    return true;
}

bool SofaReaderChild::isAtEnd()
{
    for (;;)
    {
        char extra = 0;
        const ssize_t got = ::read(readEnd, &extra, 1);
        if (got == 0)
            return true;
        if (got > 0 || (errno != EAGAIN && errno != EINTR) || !waitForData())
            return false;
    }
}

bool SofaReaderChild::waitForData()
{
    for (;;)
    {
        const int timeout = millisecondsLeft();
        if (timeout <= 0)
        {
            deadlinePassed = true;
            return false;
        }
        pollfd watched{readEnd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, timeout);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

int SofaReaderChild::millisecondsLeft() const
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60 * 60 * 1000));
}

void SofaReaderChild::finish()
{
    for (;;)
    {
        {
            const std::lock_guard<std::mutex> lock(reaping);
            if (!running)
                break;
            int status = 0;
            const pid_t ended = ::waitpid(pid, &status, WNOHANG);
            if (ended == pid)
                record(status);
            // Reaped by someone else (a host that ignores SIGCHLD or reaps every child): the
            // status is lost, and the pid may no longer be ours to signal.
            else if (ended < 0 && errno != EINTR)
                running = false;
        }
        if (!running)
            break;
        if (millisecondsLeft() <= 0)
        {
            deadlinePassed = true;
            stop();
            break;
        }
        // It closed its output and is on its way out; this is only ever a moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    closePipe();
}

void SofaReaderChild::stop()
{
    const std::lock_guard<std::mutex> lock(reaping);
    if (!running)
        return;
    ::kill(pid, SIGKILL);
    killed = true;
    int status = 0;
    pid_t ended = -1;
    do
        ended = ::waitpid(pid, &status, 0);
    while (ended < 0 && errno == EINTR);
    if (ended == pid)
        record(status);
    running = false;
}

void SofaReaderChild::kill()
{
    const std::lock_guard<std::mutex> lock(reaping);
    if (running)
        ::kill(pid, SIGKILL);
}

void SofaReaderChild::record(int status)
{
    if (WIFEXITED(status))
        exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        signalNumber = WTERMSIG(status);
    running = false;
}

void SofaReaderChild::closePipe()
{
    if (readEnd >= 0)
        ::close(readEnd);
    readEnd = -1;
}
