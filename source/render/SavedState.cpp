/*
 * Vets a saved state before the processor sees it, then checks separately that the filters it
 * selects are usable. apply() reports only unrecognised data, so checkSofaSet() has to follow it
 * to catch a SOFA set that failed to load.
 */
#include "SavedState.h"

#include <algorithm>
#include <limits>

namespace
{
bool holdsPluginSettings(const juce::XmlElement& xml)
{
    // One direct child with any of these names, in any case, is enough; a state need not hold them
    // all.
    for (const char* name : {"Width", "RotX", "RotY", "RotZ", "Gain", "idxBassBoost", "SofaPresetName",
                             "idxHrirType", "idxInputConfig", "idxGUI", "idxDefaultFilterType"})
        for (const auto* child : xml.getChildIterator())
            if (child->getTagName().equalsIgnoreCase(name))
                return true;
    return false;
}
} // namespace

juce::String SavedState::apply(const juce::MemoryBlock& data, LumarindAudioProcessor& processor,
                               const juce::String& origin)
{
    // The processor ignores data it cannot use without a word; here that would render with
    // settings the user did not ask for.
    const auto size = static_cast<int>(std::min<size_t>(data.getSize(), std::numeric_limits<int>::max()));
    const auto xml = juce::AudioProcessor::getXmlFromBinary(data.getData(), size);
    if (xml == nullptr || !holdsPluginSettings(*xml))
        return origin + " is not a saved Orvella state";

    // Reached only with recognised data, so a rejected state leaves the processor's settings as
    // they were.
    processor.setStateInformation(data.getData(), size);
    return {};
}

juce::String SavedState::checkSofaSet(LumarindAudioProcessor& processor)
{
    // Other values of idxHrirType pass whatever sofaLoaded says.
    if (processor.idxHrirType == 1 && !processor.sofaLoaded)
    {
        const auto path = processor.getSofaPresetName();
        if (path.isEmpty())
            return "the state selects a SOFA file but names none";
        return "the state selects the SOFA file " + path +
               ", which cannot be used: " + processor.getSofaLoadError();
    }
    return {};
}
