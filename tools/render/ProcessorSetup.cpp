#include "ProcessorSetup.h"

#include "HeadModelSet.h"
#include "SavedState.h"

namespace
{
// The normalised values behind the editor's dials: angles span -180..180 degrees, width
// 0..100 percent and gain -90..+10 dB over the parameter range 0..1.
float angleParameter(double degrees)
{
    return static_cast<float>(degrees / 360.0 + 0.5);
}

float widthParameter(double percent)
{
    return static_cast<float>(percent / 100.0);
}

float gainParameter(double decibels)
{
    return static_cast<float>((decibels + 90.0) / 100.0);
}

void setParameter(LumarindAudioProcessor& processor, int index, float value)
{
    processor.getParameters()[index]->setValueNotifyingHost(value);
}
} // namespace

juce::String ProcessorSetup::apply(const RenderOptions& options, LumarindAudioProcessor& processor)
{
    if (options.statePath)
        if (auto error = applyState(juce::File::getCurrentWorkingDirectory().getChildFile(*options.statePath),
                                    processor);
            error.isNotEmpty())
            return error;

    applyParameters(options, processor);
    if (auto error = applyFilters(options, processor); error.isNotEmpty())
        return error;
    if (options.decoder)
        processor.setDecoder(*options.decoder == RenderOptions::Decoder::parametric ? 1 : 0);
    // The filters chosen above decide what the parametric decoder renders through.
    processor.updateDecoder();
    return {};
}

juce::String ProcessorSetup::applyState(const juce::File& file, LumarindAudioProcessor& processor)
{
    const auto name = file.getFullPathName();
    if (!file.existsAsFile())
        return "cannot read the state file " + name + ": " +
               (file.isDirectory() ? "it is a folder" : "no such file");
    juce::MemoryBlock data;
    if (!file.loadFileAsData(data))
        return "cannot read the state file " + name + ": permission denied or read error";
    return SavedState::apply(data, processor, "the state file " + name);
}

void ProcessorSetup::applyParameters(const RenderOptions& options, LumarindAudioProcessor& processor)
{
    using Index = LumarindAudioProcessor::ParameterIndex;
    if (options.yawDegrees)
        setParameter(processor, Index::yawIndex, angleParameter(*options.yawDegrees));
    if (options.pitchDegrees)
        setParameter(processor, Index::pitchIndex, angleParameter(*options.pitchDegrees));
    if (options.rollDegrees)
        setParameter(processor, Index::rollIndex, angleParameter(*options.rollDegrees));
    if (options.widthPercent)
        setParameter(processor, Index::widthIndex, widthParameter(*options.widthPercent));
    if (options.gainDecibels)
        setParameter(processor, Index::gainIndex, gainParameter(*options.gainDecibels));
    if (options.bassBoostStep)
        processor.setBassBoost(*options.bassBoostStep);
    if (options.inputFormat)
        processor.setInputConfig(*options.inputFormat == RenderOptions::InputFormat::ambix ? 1 : 0);
}

juce::String ProcessorSetup::applyFilters(const RenderOptions& options, LumarindAudioProcessor& processor)
{
    if (options.sofaDecode)
        processor.idxSofaDecode = *options.sofaDecode == RenderOptions::SofaDecode::five ? 0 : 1;
    if (options.sofaPath)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(
            juce::String::fromUTF8(options.sofaPath->c_str()));
        if (processor.loadSofaFile(file.getFullPathName()) != 0)
            return "cannot use the SOFA file " + file.getFullPathName() + ": " + processor.getSofaLoadError();
        // As the options panel's drop zone does after a load.
        processor.idxHrirType = 1;
        processor.filtersNeedRebuild = true;
        return {};
    }
    if (options.builtInHrtf)
    {
        processor.idxHrirType = 0;
        processor.idxDefaultFilterType = *options.builtInHrtf == RenderOptions::BuiltInHrtf::kestrava ? 0 : 1;
        processor.filtersNeedRebuild = true;
        return {};
    }
    // The plug-in would quietly fall back to its built-in filters; a render that was meant
    // for the listener's own HRTF must not.
    if (auto error = SavedState::checkSofaSet(processor); error.isNotEmpty())
        return error;
    if (options.sofaDecode)
    {
        if (processor.idxHrirType != 1 || !processor.sofaLoaded)
            return "--sofa-decode needs a SOFA set: give --sofa FILE or a --state that selects one";
        // The state's set, loaded with the state's decode: load it again with the one asked for.
        if (processor.loadSofaFile(processor.getSofaPresetName()) != 0)
            return "cannot use the SOFA file " + processor.getSofaPresetName() + ": " + processor.getSofaLoadError();
        processor.filtersNeedRebuild = true;
    }
    return {};
}

juce::String ProcessorSetup::describeDecoder(LumarindAudioProcessor& processor)
{
    if (processor.engine.decoders.parametricHeard())
        return "decoder: parametric; responses: " + describeResponses(processor);
    return "decoder: linear; filters: " + describeFilters(processor);
}

juce::String ProcessorSetup::describeResponses(LumarindAudioProcessor& processor)
{
    if (processor.idxHrirType == 1 && processor.sofaLoaded)
    {
        const auto& set = processor.engine.sofaFilters->setAsRead();
        return "SOFA " + processor.getSofaPresetName() + ", " + juce::String(set.irLength) + " taps at " +
               juce::String(set.sampleRate) + " Hz, all " + juce::String(set.measurementCount) + " measurements";
    }
    return "built-in head model, " + juce::String(static_cast<int>(HeadModelSet::gridDirections().size())) +
           " directions";
}

juce::String ProcessorSetup::describeFilters(LumarindAudioProcessor& processor)
{
    if (processor.idxHrirType == 1 && processor.sofaLoaded)
    {
        const auto& filters = *processor.engine.sofaFilters;
        const auto& set = filters.setAsRead();
        const juce::String decode = set.measurementCount == 4 ? "its four filters"
                                    : filters.decode() == SofaFilters::Decode::fiveDirections
                                        ? "decoded from five directions"
                                        : "decoded from all " + juce::String(set.measurementCount) + " measurements";
        return "SOFA " + processor.getSofaPresetName() + ", " + juce::String(set.irLength) + " taps at " +
               juce::String(set.sampleRate) + " Hz, " + decode;
    }
    switch (processor.idxDefaultFilterType.get())
    {
        case 0:
            return "built-in Kestrava";
        case 1:
            return "built-in Youtube 360";
        default:
            return "built-in type " + juce::String(processor.idxDefaultFilterType.get());
    }
}
