// The listener's own HRIR set: reading a SOFA file, preparing its filters off the audio
// thread and handing them to the engine.
#include "LumarindAudioProcessor.h"

#include "SofaReadStatus.h"

void LumarindAudioProcessor::setSofaPresetName(const juce::String& path)
{
    const juce::ScopedLock lock(sofaTextLock);
    SofaPresetName = path;
}

juce::String LumarindAudioProcessor::getSofaPresetName() const
{
    const juce::ScopedLock lock(sofaTextLock);
    return SofaPresetName;
}

juce::String LumarindAudioProcessor::getSofaLoadError() const
{
    const juce::ScopedLock lock(sofaTextLock);
    return sofaLoadError;
}

int LumarindAudioProcessor::loadSofaFile(const juce::String& path)
{
    setSofaPresetName(path);

    auto asRead = std::make_shared<SofaHrirSet>();
    std::unique_ptr<SofaFilters> prepared;
    juce::String error;
    std::string reason;
    // "Clear SOFA" loads the empty path: it must work without the reader program too.
    if (path.isEmpty())
        error = SofaReadStatus::describe(SofaReadError::cannotOpen);
    else if (!sofaReaderProcess.read(path.toStdString(), *asRead, reason))
        error = juce::String::fromUTF8(reason.c_str());
    else if ((prepared = SofaFilters::prepare(asRead, currentSampleRate, sofaDecode())) == nullptr)
        error = "cannot prepare the filters at " + juce::String(currentSampleRate.get()) + " Hz";

    // A rate change while the filters were being prepared: prepare them again for the new one.
    while (prepared != nullptr && prepared->sampleRate() != currentSampleRate)
        prepared = prepared->preparedFor(currentSampleRate);

    const bool loaded = prepared != nullptr;
    {
        const juce::ScopedLock lock(sofaTextLock);
        sofaLoadError = loaded ? juce::String() : error;
    }
    // A failed load empties the set, as a failed read always has.
    installSofaFilters(std::move(prepared), loaded);
    return loaded ? 0 : -1;
}

void LumarindAudioProcessor::installSofaFilters(std::unique_ptr<SofaFilters> filters, bool loaded)
{
    {
        // Hosts hold this lock around every processing call, so the audio thread never sees
        // the exchange half done; it is held only for the exchange itself.
        const juce::ScopedLock lock(getCallbackLock());
        std::swap(engine.sofaFilters, filters);
        sofaLoaded = loaded;
    }
    updateDecoder();
    // `filters` now holds the previous set, released here, off the audio thread.
}

void LumarindAudioProcessor::prepareSofaFiltersForRate(int sampleRate)
{
    std::shared_ptr<const SofaHrirSet> asRead;
    auto decode = SofaFilters::Decode::allDirections;
    {
        const juce::ScopedLock lock(getCallbackLock());
        if (engine.sofaFilters == nullptr || engine.sofaFilters->sampleRate() == sampleRate)
            return;
        asRead = engine.sofaFilters->sharedSetAsRead();
        decode = engine.sofaFilters->decode();
    }
    auto prepared = SofaFilters::prepare(asRead, sampleRate, decode);
    if (prepared == nullptr)
        return;
    {
        const juce::ScopedLock lock(getCallbackLock());
        // Only if no other load replaced the set meanwhile.
        if (engine.sofaFilters != nullptr && engine.sofaFilters->sharedSetAsRead() == asRead)
            std::swap(engine.sofaFilters, prepared);
    }
}

SofaFilters::Decode LumarindAudioProcessor::sofaDecode() const
{
    // Only 0 names the five-direction decode; any other value (one a later version may
    // define) gets the best decode this one has.
    return idxSofaDecode == 0 ? SofaFilters::Decode::fiveDirections : SofaFilters::Decode::allDirections;
}

void LumarindAudioProcessor::setSofaDecode(int index)
{
    idxSofaDecode = index;
    bool decodedOtherwise = false;
    {
        const juce::ScopedLock lock(getCallbackLock());
        decodedOtherwise = sofaLoaded && engine.sofaFilters != nullptr && engine.sofaFilters->decode() != sofaDecode();
    }
    // The file is read again: the loader's newest-request-wins order then covers this too.
    if (decodedOtherwise)
        sofaLoader.loadInBackground(getSofaPresetName(), idxHrirType);
}
