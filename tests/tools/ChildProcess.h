#pragma once

#include "RenderTestSupport.h"

#include <algorithm>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// A child process whose stdout and stderr go to files of a folder of their own.
class Child
{
  public:
    explicit Child(const std::vector<std::string>& command)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile().getFullPathName().toRawUTF8(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile().getFullPathName().toRawUTF8(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> argv;
        for (const auto& argument : command)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0) << argv[0];
    }

    int wait()
    {
        int status = finishedStatus;
        if (!finished)
            waitpid(pid, &status, 0);
        finished = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    bool running()
    {
        int status = 0;
        if (finished || waitpid(pid, &status, WNOHANG) == 0)
            return !finished;
        finished = true;
        finishedStatus = status;
        return false;
    }

    pid_t id() const { return pid; }
    std::string out() const { return outFile().loadFileAsString().toStdString(); }
    std::string err() const { return errFile().loadFileAsString().toStdString(); }

  private:
    juce::File outFile() const { return streams.file("stdout"); }
    juce::File errFile() const { return streams.file("stderr"); }

    ScratchFolder streams;
    pid_t pid = -1;
    bool finished = false;
    int finishedStatus = 0;
};

// What a finished program said and how it ended.
struct Outcome
{
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `program` with `arguments` to its end.
inline Outcome runProgram(const std::string& program, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), program);
    Child child(arguments);
    const int status = child.wait();
    return {status, child.out(), child.err()};
}

// A bash script whose exit status is the script's own (a pipeline's: ${PIPESTATUS[n]}).
inline Outcome shell(const std::string& script)
{
    Child child({"/bin/bash", "-c", script});
    const int status = child.wait();
    return {status, child.out(), child.err()};
}

// A word for such a script, in single quotes.
inline std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

// How orvella-render fails: exit status 1 and one line on stderr that names the problem.
inline ::testing::AssertionResult failedSaying(const Outcome& outcome, const std::string& message)
{
    if (outcome.status != 1)
        return ::testing::AssertionFailure() << "exit status " << outcome.status << ": " << outcome.err;
    if (outcome.err.rfind("orvella-render: ", 0) != 0 || outcome.err.find(message) == std::string::npos)
        return ::testing::AssertionFailure() << "stderr lacks \"" << message << "\": " << outcome.err;
    if (std::count(outcome.err.begin(), outcome.err.end(), '\n') != 1)
        return ::testing::AssertionFailure() << "stderr is not one line: " << outcome.err;
    return ::testing::AssertionSuccess();
}
