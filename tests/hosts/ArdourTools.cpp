#include "ArdourTools.h"

ArdourTools::ArdourTools(Programs toolPrograms, const juce::File& vst3, const juce::File& lv2,
                         const juce::File& scratchFolder)
    : programs(std::move(toolPrograms)), vst3Bundle(vst3), lv2Folder(lv2), scratch(scratchFolder),
      home(scratchFolder.getChildFile("home"))
{
    home.getChildFile(".config").createDirectory();
}

ArdourTools::Run ArdourTools::scanVst3() const
{
    return run({programs.vst3Scanner, "--force", "--quiet", vst3Bundle.getFullPathName().toStdString()}, 60);
}

ArdourTools::Run ArdourTools::lua(const std::string& script) const
{
    const auto file = scratch.getNonexistentChildFile("script", ".lua");
    file.replaceWithText(script);
    return run({programs.lua, file.getFullPathName().toStdString()}, 120);
}

ArdourTools::Run ArdourTools::exportSnapshot(const juce::File& sessionFolder, const std::string& snapshot,
                                             const juce::File& output) const
{
    constexpr int attempts = 5;
    Run result{};
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        output.deleteFile();
        result = run({programs.exporter, "--bitdepth", "float", "--output", output.getFullPathName().toStdString(),
                      sessionFolder.getFullPathName().toStdString(), snapshot},
                     30);
        if (!result.crashedOrHung())
            break;
    }
    return result;
}

// coreutils' timeout enforces the limit and turns a crash into its exit code.
ArdourTools::Run ArdourTools::run(const std::vector<std::string>& command, int timeLimitSeconds) const
{
    juce::StringArray arguments{"timeout", "--kill-after=10", juce::String(timeLimitSeconds), "env",
                                "HOME=" + home.getFullPathName(),
                                "XDG_CONFIG_HOME=" + home.getChildFile(".config").getFullPathName(),
                                "VST3_PATH=" + vst3Bundle.getParentDirectory().getFullPathName(),
                                "LV2_PATH=" + lv2Folder.getFullPathName(),
                                // The scanner is not wrapped, as the other tools are, by a script
                                // that points the loader at Ardour's libraries beside it.
                                "LD_LIBRARY_PATH=" + juce::File(programs.vst3Scanner).getParentDirectory().getFullPathName()};
    for (const auto& part : command)
        arguments.add(part);
    juce::ChildProcess process;
    if (!process.start(arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {127, "cannot start " + command.front()};
    const auto output = process.readAllProcessOutput().toStdString();
    process.waitForProcessToFinish(-1);
    return {static_cast<int>(process.getExitCode()), output};
}
