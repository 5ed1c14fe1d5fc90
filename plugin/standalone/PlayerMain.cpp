// The Standalone app's entry point. The command line is read before JUCE starts: --help,
// --version and a line the app cannot follow are answered on the terminal, without a display.
#include "PlayerApplication.h"

#include <cstdio>

JUCE_CREATE_APPLICATION_DEFINE(PlayerApplication)

int main(int argc, char* argv[])
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    PlayerApplication::commandLine = PlayerCommandLine::parse(arguments);
    const auto& line = PlayerApplication::commandLine;
    if (!line.error.empty())
    {
        std::fprintf(stderr, "orvella: %s\nTry 'orvella --help'.\n", line.error.c_str());
        return 2;
    }
    if (line.help)
    {
        std::fputs(PlayerCommandLine::helpText(), stdout);
        return 0;
    }
    if (line.version)
    {
        std::printf("orvella %s\n", JucePlugin_VersionString);
        return 0;
    }
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
