#include "VideoOutputFile.h"

#include "MediaSupport.h"
#include "MediaSupportModule.h"
#include "VideoSoundWriter.h"

namespace
{
juce::String text(const std::string& utf8)
{
    return juce::String::fromUTF8(utf8.c_str());
}
} // namespace

VideoOutputFile::VideoOutputFile(const juce::File& target) : file(target) {}

// The writers go first: the file they write is closed before an uncommitted one is removed.
VideoOutputFile::~VideoOutputFile()
{
    soundWriter.reset();
    video.reset();
}

std::unique_ptr<VideoOutputFile> VideoOutputFile::create(const juce::File& target, const juce::File& input,
                                                         const MediaAudioReader& rendered, int bitrateKbps,
                                                         juce::String& error)
{
    const auto cannotWrite = [&](const juce::String& reason)
    {
        error = "cannot write " + target.getFullPathName() + ": " + reason;
        return nullptr;
    };
    const auto container = VideoContainer::forFileName(target.getFileName().toStdString());
    if (!container)
        return cannotWrite("a video's name must end in " + text(VideoContainer::extensions()));
    if (auto reason = TemporaryFile::whyNotWritable(target); reason.isNotEmpty())
        return cannotWrite(reason);

    std::string why;
    auto* support = MediaSupportModule::get(why);
    if (support == nullptr)
        return cannotWrite(text(why));

    std::unique_ptr<VideoOutputFile> output(new VideoOutputFile(target));
    MediaVideoWriter::Settings settings;
    settings.outputPath = output->file.path().getFullPathName().toStdString();
    settings.container = *container;
    settings.sampleRate = static_cast<int>(rendered.sampleRate());
    settings.bitrateKbps = bitrateKbps > 0 ? bitrateKbps : container->defaultBitrateKbps;
    settings.audioStream = rendered.selectedStream();
    std::string inputError;
    output->video = support->writeVideo(input.getFullPathName().toStdString(), settings, inputError, why);
    if (output->video == nullptr && !inputError.empty())
    {
        error = "cannot read " + input.getFullPathName() + ": " + text(inputError) +
                " (--video copies the input's video beside the binaural sound)";
        return nullptr;
    }
    if (output->video == nullptr)
        return cannotWrite(text(why));
    output->soundWriter = std::make_unique<VideoSoundWriter>(*output->video, rendered);
    output->containerName = text(container->name);
    return output;
}

juce::String VideoOutputFile::describeFormat() const
{
    return containerName + ": " + text(video->describe());
}

juce::String VideoOutputFile::commit(juce::int64 expectedSamples)
{
    const auto cannotWrite = "cannot write " + file.target().getFullPathName() + ": ";
    if (const auto failure = video->finish(); !failure.empty())
        return cannotWrite + text(failure);
    if (video->audioSamples() != expectedSamples)
        return cannotWrite + "the sound written is incomplete";
    if (auto error = checkReadsBack(); error.isNotEmpty())
        return cannotWrite + error;
    return file.commit();
}

juce::String VideoOutputFile::checkReadsBack() const
{
    std::string why;
    auto* support = MediaSupportModule::get(why);
    const auto written =
        support != nullptr ? support->openAudio(file.path().getFullPathName().toStdString(), why) : nullptr;
    if (written == nullptr)
        return "the written file does not read back (" + text(why) + ")";
    int video = 0, stereo = 0;
    for (const auto& stream : written->streams())
    {
        video += stream.kind == "video" ? 1 : 0;
        stereo += stream.kind == "audio" && stream.channels == 2 ? 1 : 0;
    }
    if (video < 1 || stereo != 1)
        return "the written file does not read back with its video and its stereo";
    return {};
}

juce::String VideoOutputFile::writeFailure() const
{
    const auto failure = video->failure();
    return failure.empty() ? juce::String()
                           : "cannot write " + file.target().getFullPathName() + ": " + text(failure);
}

juce::String VideoOutputFile::leftOut() const
{
    return text(video->leftOut());
}
