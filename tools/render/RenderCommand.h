#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

// The whole of orvella-render behind its command line: parse, set up the processor, open
// the input, render into a temporary file, rename it and report. Returns the exit status.
class RenderCommand
{
  public:
    enum ExitStatus
    {
        success = 0,
        renderFailed = 1,
        invalidCommandLine = 2
    };

    struct Environment
    {
        std::ostream& out;
        std::ostream& err;
        // Whether err is a terminal that can show a progress bar.
        bool errIsTerminal = false;
        // The signal that asks the render to stop, or 0 while there is none.
        std::function<int()> interruption = [] { return 0; };
        // What INPUT - reads and OUTPUT - writes.
        int inputDescriptor = STDIN_FILENO;
        int outputDescriptor = STDOUT_FILENO;
    };

    static int run(const std::vector<std::string>& arguments, Environment& environment);
};
