#include "PlayerCommandLine.h"

PlayerCommandLine PlayerCommandLine::parse(const std::vector<std::string>& arguments)
{
    PlayerCommandLine line;
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size() && line.error.empty(); ++i)
    {
        const auto& argument = arguments[i];
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (!isOption)
        {
            if (!line.file.empty())
                line.error = "one file at a time: " + line.file + " and " + argument;
            else
                line.file = argument;
            continue;
        }

        // --name=value is --name value.
        std::string name = argument;
        std::string value;
        bool hasValue = false;
        if (const auto equals = argument.find('=');
            argument.rfind("--", 0) == 0 && equals != std::string::npos)
        {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            hasValue = true;
        }
        const auto takeValue = [&]() -> bool
        {
            if (hasValue)
                return true;
            if (i + 1 >= arguments.size())
            {
                line.error = name + " needs a value";
                return false;
            }
            value = arguments[++i];
            return true;
        };
        const auto noValue = [&]() -> bool
        {
            if (hasValue)
                line.error = name + " takes no value";
            return !hasValue;
        };

        if (name == "--")
            optionsEnded = noValue();
        else if (name == "--help" || name == "-h")
            line.help = noValue();
        else if (name == "--version")
            line.version = noValue();
        else if (name == "--play")
            line.play = noValue();
        else if (name == "--audio")
        {
            if (takeValue())
            {
                if (value == "jack" || value == "JACK")
                    line.audioSystem = "jack";
                else if (value == "alsa" || value == "ALSA")
                    line.audioSystem = "alsa";
                else
                    line.error = "--audio takes jack or alsa, not " + value;
            }
        }
        else if (name == "--device")
        {
            if (takeValue())
            {
                if (value.empty())
                    line.error = "--device needs a name";
                line.device = value;
            }
        }
        else
            line.error = "unknown option " + name;
    }
    if (line.error.empty() && !line.device.empty() && line.audioSystem.empty())
        line.error = "--device needs --audio";
    return line;
}

const char* PlayerCommandLine::helpText()
{
    return "Usage: orvella [OPTIONS] [FILE]\n"
           "Plays a first-order Ambisonics (B-format) file, or the audio device's first four\n"
           "inputs, decoded to binaural stereo for headphones.\n"
           "\n"
           "  FILE             a 4-channel WAV, AIFF, FLAC or Ogg Vorbis file to open, ambiX or\n"
           "                   FuMa as the Input option says; without it the last file is\n"
           "                   reopened where it was left\n"
           "  --play           start playing at once\n"
           "  --audio SYSTEM   play through jack or alsa instead of the system of the last run\n"
           "                   (on the first run: JACK when a JACK server runs, else ALSA)\n"
           "  --device NAME    with --audio: the output device (for JACK, the client whose\n"
           "                   inputs the player's outputs connect to, such as system)\n"
           "  --version        print the version and exit\n"
           "  -h, --help       print this help and exit\n"
           "\n"
           "Keys: space plays or pauses, Home goes back to the start, the left and right arrows\n"
           "move by 5 seconds, L turns looping on or off, Ctrl+O opens a file.\n"
           "Settings are kept in ~/.config/Orvella.settings.\n"
           "\n"
           "Exit status: 0 on a normal end, 2 for a command line it cannot follow.\n";
}
