#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <vector>

// Ardour 7's headless tools, each run in an environment of its own: a scratch home and
// configuration folder, and plug-in search paths that hold only the built bundles, so that
// neither the user's settings nor installed plug-ins take part. Every run has a time limit.
class ArdourTools
{
public:
    struct Programs
    {
        std::string lua, exporter, vst3Scanner;
    };
    struct Run
    {
        int exitCode; // 124 when it was ended as hung, 128 + the signal when it crashed
        std::string output;
        bool crashedOrHung() const { return exitCode >= 124; }
    };

    ArdourTools(Programs programs, const juce::File& vst3Bundle, const juce::File& lv2Folder,
                const juce::File& scratch);

    // Ardour's headless tools read the VST3 cache but never scan; Ardour's window scans when
    // it starts. This is that scan, for the built bundle.
    Run scanVst3() const;
    // Runs a Lua script in ardour7-lua (Ardour's session engine with the dummy audio backend)
    // that makes a session in the folder. Ardour crashes here too now and then on its own; a
    // run that crashed or hung is repeated from an empty folder, a few times at most.
    Run makeSession(const std::string& script, const juce::File& sessionFolder) const;
    // Exports a snapshot's session range from the master bus as 32-bit float samples. Ardour
    // 7.3's headless export fails now and then on its own (races inside Ardour, also without
    // plug-ins): it crashes, it hangs as the export starts, or it ends with success without
    // having written any audio. Such a run is repeated, a few times at most; a run that wrote
    // audio and ended normally is the result, whatever the audio holds.
    Run exportSnapshot(const juce::File& sessionFolder, const std::string& snapshot, const juce::File& output) const;

private:
    // Ended as hung when it outlives the time limit, or as soon as `stalled` says so.
    Run run(const std::vector<std::string>& command, int timeLimitSeconds,
            const std::function<bool()>& stalled = {}) const;

    Programs programs;
    juce::File vst3Bundle, lv2Folder, scratch, home;
};
