// `orvella`'s command line as main() reads it before JUCE starts: what each valid line asks
// for, and that every line the app cannot follow says why instead of being half followed.
#include "PlayerCommandLine.h"

#include <gtest/gtest.h>

namespace
{
struct Expected
{
    std::string file = {};
    bool play = false;
    std::string audioSystem = {};
    std::string device = {};
    bool help = false;
    bool version = false;
};

struct Case
{
    const char* description;
    std::vector<std::string> arguments;
    Expected expected;
};

std::string describe(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const auto& argument : arguments)
        text += "[" + argument + "] ";
    return text;
}
} // namespace

TEST(PlayerCommandLine, ValidLinesAskForWhatTheySay)
{
    const Case cases[] = {
        {"nothing", {}, {}},
        {"a file", {"scene.wav"}, {.file = "scene.wav"}},
        {"play a file", {"--play", "scene.wav"}, {.file = "scene.wav", .play = true}},
        {"file before the option", {"scene.wav", "--play"}, {.file = "scene.wav", .play = true}},
        {"jack", {"--audio", "jack", "a.flac"}, {.file = "a.flac", .audioSystem = "jack"}},
        {"ALSA in capitals", {"--audio", "ALSA"}, {.audioSystem = "alsa"}},
        {"with an equals sign",
         {"--audio=jack", "--device=system"},
         {.audioSystem = "jack", .device = "system"}},
        {"device", {"--audio", "alsa", "--device", "hw:1"}, {.audioSystem = "alsa", .device = "hw:1"}},
        {"help", {"--help"}, {.help = true}},
        {"short help", {"-h"}, {.help = true}},
        {"version", {"--version"}, {.version = true}},
        {"a file named like an option", {"--", "--play"}, {.file = "--play"}},
        {"a lone dash is a name", {"-"}, {.file = "-"}},
    };
    for (const auto& c : cases)
    {
        const auto line = PlayerCommandLine::parse(c.arguments);
        EXPECT_EQ(line.error, "") << c.description;
        EXPECT_EQ(line.file, c.expected.file) << c.description;
        EXPECT_EQ(line.play, c.expected.play) << c.description;
        EXPECT_EQ(line.audioSystem, c.expected.audioSystem) << c.description;
        EXPECT_EQ(line.device, c.expected.device) << c.description;
        EXPECT_EQ(line.help, c.expected.help) << c.description;
        EXPECT_EQ(line.version, c.expected.version) << c.description;
    }
}

TEST(PlayerCommandLine, LinesItCannotFollowSayWhy)
{
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"-p"}, "unknown option -p"},
        {{"a.wav", "b.wav"}, "one file at a time: a.wav and b.wav"},
        {{"--audio"}, "--audio needs a value"},
        {{"--audio", "pulse"}, "--audio takes jack or alsa, not pulse"},
        {{"--device", "system"}, "--device needs --audio"},
        {{"--audio", "jack", "--device="}, "--device needs a name"},
        {{"--play=yes"}, "--play takes no value"},
        {{"--audio", "jack", "--device"}, "--device needs a value"},
    };
    for (const auto& [arguments, error] : cases)
        EXPECT_EQ(PlayerCommandLine::parse(arguments).error, error) << describe(arguments);
}

// The help documents every option the parser knows; an option added without a line there
// fails here.
TEST(PlayerCommandLine, HelpNamesEveryOption)
{
    const std::string help = PlayerCommandLine::helpText();
    for (const char* option : {"--play", "--audio", "--device", "--version", "--help", "-h", "FILE"})
    {
        EXPECT_NE(help.find(option), std::string::npos) << option;
        const bool known = std::string(option) == "FILE" ||
                           PlayerCommandLine::parse({option, "jack"}).error.rfind("unknown option", 0) != 0;
        EXPECT_TRUE(known) << option << " is in the help but the parser does not know it";
    }
}
