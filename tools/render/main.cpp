#include "InterruptSignals.h"
#include "RenderCommand.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char* argv[])
{
    InterruptSignals::install();
    RenderCommand::Environment environment{std::cout, std::cerr};
    environment.errIsTerminal = isatty(STDERR_FILENO) == 1;
    environment.interruption = InterruptSignals::caught;
    return RenderCommand::run(std::vector<std::string>(argv + 1, argv + argc), environment);
}
