#include "ArdourSessionFile.h"

ArdourSessionFile::ArdourSessionFile(const juce::File& sessionFile)
    : file(sessionFile), session(juce::XmlDocument::parse(sessionFile))
{
}

bool ArdourSessionFile::isValid() const
{
    return session != nullptr && session->hasTagName("Session") && child("Sources") != nullptr &&
           child("Locations") != nullptr && child("Playlists") != nullptr;
}

bool ArdourSessionFile::addRegion(const std::string& track, const std::string& fileName, int channels,
                                  juce::int64 length)
{
    auto* playlist = child("Playlists")->getChildByAttribute("name", track);
    if (playlist == nullptr)
        return false;

    auto* region = new juce::XmlElement("Region");
    region->setAttribute("name", juce::File::createFileWithoutCheckingPath(fileName).getFileNameWithoutExtension());
    region->setAttribute("id", nextId());
    region->setAttribute("type", "audio");
    region->setAttribute("position", samplesToTime(0));
    region->setAttribute("start", samplesToTime(0));
    region->setAttribute("length", samplesToTime(length) + "@" + samplesToTime(0));
    region->setAttribute("channels", channels);
    region->setAttribute("fade-in-active", 0);
    region->setAttribute("fade-out-active", 0);
    for (int channel = 0; channel < channels; ++channel)
    {
        auto* source = child("Sources")->createNewChildElement("Source");
        const auto id = nextId();
        source->setAttribute("name", juce::String(fileName));
        source->setAttribute("type", "audio");
        source->setAttribute("flags", "");
        source->setAttribute("id", id);
        source->setAttribute("channel", channel);
        source->setAttribute("origin", "");
        region->setAttribute("source-" + juce::String(channel), id);
        region->setAttribute("master-source-" + juce::String(channel), id);
    }
    playlist->addChildElement(region);

    auto* range = child("Locations")->createNewChildElement("Location");
    range->setAttribute("id", nextId());
    range->setAttribute("name", "session");
    range->setAttribute("start", samplesToTime(0));
    range->setAttribute("end", samplesToTime(length));
    range->setAttribute("flags", "IsSessionRange");
    range->setAttribute("locked", 0);
    range->setAttribute("timestamp", 0);
    return true;
}

bool ArdourSessionFile::setOutputsByHand(const std::string& pluginName, int outputs)
{
    for (auto* route : child("Routes")->getChildWithTagNameIterator("Route"))
        for (auto* processor : route->getChildWithTagNameIterator("Processor"))
        {
            auto* configured = processor->getChildByName("ConfiguredOutput");
            if (processor->getStringAttribute("name") != juce::String(pluginName) || configured == nullptr)
                continue;
            processor->setAttribute("custom", 1);
            configured->deleteAllChildElements();
            auto* audio = configured->createNewChildElement("Channels");
            audio->setAttribute("type", "audio");
            audio->setAttribute("count", outputs);
            return true;
        }
    return false;
}

bool ArdourSessionFile::save() const
{
    return session->writeTo(file);
}

juce::XmlElement* ArdourSessionFile::child(const char* tag) const
{
    return session != nullptr ? session->getChildByName(tag) : nullptr;
}

// Ardour 7 keeps audio times as "a" and a count of its superclock ticks.
juce::String ArdourSessionFile::samplesToTime(juce::int64 samples) const
{
    const auto* tempoMap = child("TempoMap");
    const auto ticksPerSecond = tempoMap != nullptr ? tempoMap->getStringAttribute("superclocks-per-second").getLargeIntValue() : 0;
    const auto sampleRate = session->getIntAttribute("sample-rate");
    return "a" + juce::String(sampleRate > 0 ? samples * ticksPerSecond / sampleRate : 0);
}

// Object IDs above the session's counter, which Ardour then moves past them.
juce::String ArdourSessionFile::nextId()
{
    const auto id = session->getStringAttribute("id-counter").getLargeIntValue() + 1;
    session->setAttribute("id-counter", juce::String(id));
    return juce::String(id);
}
