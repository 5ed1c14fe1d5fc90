#pragma once

#include "RenderTarget.h"
#include "TemporaryFile.h"

#include <memory>

class MediaAudioReader;
class MediaVideoWriter;

// The stereo as the sound of a copy of the input's video (MediaVideoWriter: the video
// copied untouched, the stereo encoded as AAC or Opus in step with it), in the container the
// target's name chooses. Written under a hidden temporary name next to the target and renamed
// only once complete (TemporaryFile); until commit succeeds, destroying the object removes
// the temporary file.
class VideoOutputFile : public RenderTarget
{
  public:
    ~VideoOutputFile() override;

    // input: the media file being rendered; rendered: the reader of its stream that is
    // rendered (its rate and timing). bitrateKbps 0 takes the container's default. Returns
    // nullptr and sets error when the input has no video, the target's container cannot hold
    // it, or the target cannot be written.
    static std::unique_ptr<VideoOutputFile> create(const juce::File& target, const juce::File& input,
                                                   const MediaAudioReader& rendered, int bitrateKbps,
                                                   juce::String& error);

    juce::AudioFormatWriter& writer() override { return *soundWriter; }
    juce::String describeFormat() const override;
    // Finishes the video, checks that it opens again with its two streams and renames it.
    juce::String commit(juce::int64 expectedSamples) override;
    juce::String writeFailure() const override;

    // The input's streams that are not copied, for the summary; empty when none.
    juce::String leftOut() const;

  private:
    explicit VideoOutputFile(const juce::File& target);
    juce::String checkReadsBack() const;

    TemporaryFile file;
    std::unique_ptr<MediaVideoWriter> video;
    std::unique_ptr<juce::AudioFormatWriter> soundWriter;
    juce::String containerName;
};
