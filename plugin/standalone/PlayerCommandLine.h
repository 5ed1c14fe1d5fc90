#pragma once

#include <string>
#include <vector>

// What `orvella` is asked on its command line. It is read before JUCE starts, so that --help,
// --version and a mistyped option are answered on the terminal, without a display.
struct PlayerCommandLine
{
    // The B-format file to open; empty for none (the app reopens the last one).
    std::string file;
    // Start playing at once.
    bool play = false;
    // "jack" or "alsa"; empty keeps the system of the last run.
    std::string audioSystem;
    // The output device of that system (for JACK, the client whose ports it connects to).
    std::string device;
    bool help = false;
    bool version = false;
    // Why the line cannot be followed; empty when it can.
    std::string error;

    // The arguments after the program's name.
    static PlayerCommandLine parse(const std::vector<std::string>& arguments);
    static const char* helpText();
};
