#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

// A saved Ardour 7 session file, changed as a user's actions in Ardour's window change it, for
// what Ardour's Lua session tool cannot do: importing a multichannel file onto a track, and
// setting an effect's output count by hand in its pin configuration.
class ArdourSessionFile
{
public:
    explicit ArdourSessionFile(const juce::File& file);

    bool isValid() const;
    // Places a file of the session's audio folder (interchange/<session>/audiofiles) on the
    // track as one region of all its channels, from the session's start, without fades, and
    // makes the session range its length.
    bool addRegion(const std::string& track, const std::string& fileName, int channels, juce::int64 length);
    // What "Manual Config" in the plug-in's pin configuration stores, with the output count set.
    bool setOutputsByHand(const std::string& pluginName, int outputs);
    bool save() const;

private:
    juce::XmlElement* child(const char* tag) const;
    juce::String samplesToTime(juce::int64 samples) const;
    juce::String nextId();

    juce::File file;
    std::unique_ptr<juce::XmlElement> session;
};
