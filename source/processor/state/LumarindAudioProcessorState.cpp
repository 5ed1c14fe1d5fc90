// The saved state: the envelope hosts keep in their projects, and the restore of each of its
// elements.
#include "LumarindAudioProcessor.h"

#include "StateXmlScreen.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// atoi's reading (leading blanks, optional sign, digits) without its undefined behaviour on
// overflow: a saved state is outside input and may hold any text.
int parseStateInt(const juce::String& text)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    juce::int64 magnitude = 0;
    for (; p.isDigit(); ++p)
        magnitude = std::min<juce::int64>(magnitude * 10 + (*p - '0'), juce::int64{1} << 32);
    const juce::int64 value = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp<juce::int64>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

float parseStateFloat(const juce::String& text)
{
    return static_cast<float>(text.getDoubleValue());
}
} // namespace

void LumarindAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    juce::XmlElement root("Root");
    auto addElement = [&root](const char* name, const juce::String& text)
    { root.createNewChildElement(name)->addTextElement(text); };

    addElement("Width", parameterValueToText(paramValues[widthIndex]));
    addElement("RotX", parameterValueToText(paramValues[rollIndex]));
    addElement("RotY", parameterValueToText(paramValues[pitchIndex]));
    addElement("RotZ", parameterValueToText(paramValues[yawIndex]));
    addElement("Gain", parameterValueToText(paramValues[gainIndex]));
    addElement("idxBassBoost", juce::String(idxBassBoost.get()));
    addElement("SofaPresetName", getSofaPresetName());
    addElement("idxHrirType", juce::String(idxHrirType.get()));
    addElement("idxInputConfig", juce::String(idxInputConfig.get()));
    addElement("idxGUI", juce::String(idxGUI.get()));
    addElement("idxDefaultFilterType", juce::String(idxDefaultFilterType.get()));
    // Only with a set that uses a decode other than the five directions: every state without
    // a set, and every state with the five-direction decode, stays what the first releases
    // wrote, and those releases read this one's states as before.
    if (getSofaPresetName().isNotEmpty() && idxSofaDecode != 0)
        addElement("idxSofaDecode", juce::String(idxSofaDecode.get()));
    // Only for the parametric decoder: a state with the linear decode stays what every
    // release before it wrote.
    if (idxDecoder == 1)
        addElement("idxDecoder", "1");
    headTracking.getSettings().addStateElements(root);

    writeStateEnvelope(root, destData);
}

void LumarindAudioProcessor::writeStateEnvelope(const juce::XmlElement& xml, juce::MemoryBlock& destData)
{
    // Saved projects hold these exact bytes: a magic number, the text length, the XML on one
    // line without a declaration, and a terminating zero. JUCE's own writer has since added a
    // declaration, so the envelope is written here.
    destData.reset();
    {
        juce::MemoryOutputStream out(destData, false);
        out.writeInt(stateMagicNumber);
        out.writeInt(0);
        xml.writeTo(out, juce::XmlElement::TextFormat().singleLine().withoutHeader());
        out.writeByte(0);
    }
    const auto textLength = static_cast<juce::uint32>(destData.getSize() - 9);
    static_cast<juce::uint32*>(destData.getData())[1] = juce::ByteOrder::swapIfBigEndian(textLength);
}

std::unique_ptr<juce::XmlElement> LumarindAudioProcessor::readStateEnvelope(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt(data) != stateMagicNumber)
        return nullptr;
    const auto storedLength = static_cast<int>(juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4)));
    if (storedLength <= 0)
        return nullptr;

    // JUCE decodes a malformed UTF-8 sequence by reading on past the end of the text, so a
    // state that is not valid UTF-8 is refused before it is decoded; and a document JUCE's
    // recursive parser cannot read within any thread's stack is refused before it is parsed.
    const auto* bytes = static_cast<const char*>(data) + 8;
    const int length = std::min(sizeInBytes - 8, storedLength);
    if (!StateXmlScreen::accepts(bytes, static_cast<std::size_t>(length)) ||
        !juce::CharPointer_UTF8::isValidString(bytes, length))
        return nullptr;

    // JUCE's parser is lenient: a document cut off inside a closing tag still parses. A
    // state that did not arrive whole is refused as a whole, so it must end where its root
    // element ends.
    const auto text = juce::String::fromUTF8(bytes, length);
    juce::XmlDocument document(text);
    auto xml = document.getDocumentElement();
    if (xml == nullptr || document.getLastParseError().isNotEmpty())
        return nullptr;
    const auto ending = text.trimEnd();
    if (!ending.endsWith("</" + xml->getTagName() + ">") && !(ending.endsWith("/>") && xml->getNumChildElements() == 0))
        return nullptr;
    return xml;
}

void LumarindAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto xml = readStateEnvelope(data, sizeInBytes);
    if (xml == nullptr)
        return;

    // Before the set named in the state is loaded, which it decodes.
    restoreSofaDecode(*xml);
    // Before the set too, so that its load prepares the parametric decoder only if the state
    // chooses it.
    restoreDecoder(*xml);
    // Head tracking is saved only where it differs from its defaults, so whatever the state
    // does not name goes back to them: an older state restores with tracking off.
    OscHeadTracking::Settings tracking;
    for (const auto* element : xml->getChildIterator())
        tracking.restoreStateElement(element->getTagName(), element->getAllSubText());
    headTracking.applySettings(tracking);
    // A pose that arrived before the restore and still waits for the audio thread would
    // otherwise overwrite the angles restored below at the next block; so would the last pose
    // turned again by an invert switch the restore changed. Both are taken back before the
    // angles are restored; the tracker's next message steers again.
    headTracking.tracker().withdrawUpdate();

    // The head-tracking elements pass through here too; like any name it does not know, this
    // leaves them alone.
    for (const auto* element : xml->getChildIterator())
        restoreStateElement(element->getTagName(), element->getAllSubText());

    // With the set, its type and the decoder all restored.
    updateDecoder();
    needsGuiUpdate = true;
}

void LumarindAudioProcessor::restoreDecoder(const juce::XmlElement& root)
{
    // A state without the element (every state before the choice existed, and every state of
    // the linear decode) restores the linear decode, and so does any text but 1.
    idxDecoder = 0;
    for (const auto* element : root.getChildIterator())
        if (element->getTagName().equalsIgnoreCase("idxDecoder"))
            idxDecoder = element->getAllSubText().trim() == "1" ? 1 : 0;
}

void LumarindAudioProcessor::restoreSofaDecode(const juce::XmlElement& root)
{
    // A state that names a set but no decode was saved with the five-direction decode (by
    // this version or by one before the choice existed), and plays that way again. A state
    // whose set is empty leaves the next set loaded to the default; one without the element
    // leaves the choice as it is.
    const juce::XmlElement* setName = nullptr;
    const juce::XmlElement* decode = nullptr;
    for (const auto* element : root.getChildIterator())
    {
        if (element->getTagName().equalsIgnoreCase("idxSofaDecode"))
            decode = element;
        else if (element->getTagName().equalsIgnoreCase("SofaPresetName"))
            setName = element;
    }
    if (decode != nullptr)
        idxSofaDecode = parseStateInt(decode->getAllSubText());
    else if (setName != nullptr)
        idxSofaDecode = setName->getAllSubText().isNotEmpty() ? 0 : defaultSofaDecode;
}

void LumarindAudioProcessor::restoreStateElement(const juce::String& name, const juce::String& text)
{
    constexpr std::pair<const char*, int> parameterElements[] = {
        {"Width", widthIndex}, {"RotX", rollIndex}, {"RotY", pitchIndex}, {"RotZ", yawIndex}, {"Gain", gainIndex}};
    for (const auto& [elementName, index] : parameterElements)
    {
        if (name.equalsIgnoreCase(elementName))
        {
            setParameter(index, parseStateFloat(text));
            // Hosts that learn parameter values only from notifications (LV2) would otherwise
            // keep showing, and later send back, the values from before the restore.
            getParameters()[index]->sendValueChangedMessageToListeners(paramValues[static_cast<size_t>(index)]);
            return;
        }
    }

    if (name.equalsIgnoreCase("idxBassBoost"))
    {
        setBassBoost(parseStateInt(text));
        // States written before the input format existed were all FuMa.
        idxInputConfig = 0;
        inputWGainTarget = 1.0f;
        reorderTarget = 0.0f;
        needsGuiUpdate = true;
    }
    else if (name.equalsIgnoreCase("SofaPresetName"))
    {
        setSofaPresetName(text);
        sofaLoader.loadNow(text);
    }
    else if (name.equalsIgnoreCase("idxHrirType"))
    {
        idxHrirType = parseStateInt(text);
        filtersNeedRebuild = true;
    }
    else if (name.equalsIgnoreCase("idxInputConfig"))
    {
        setInputConfig(parseStateInt(text));
    }
    else if (name.equalsIgnoreCase("idxGUI"))
    {
        const float value = parseStateFloat(text);
        idxGUI = std::isfinite(value) ? static_cast<int>(std::clamp(value, -1.0e9f, 1.0e9f)) : 0;
    }
    else if (name.equalsIgnoreCase("idxDefaultFilterType"))
    {
        idxDefaultFilterType = parseStateInt(text);
        filtersNeedRebuild = true;
    }
}
