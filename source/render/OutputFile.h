#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

#include "PipeOutputStream.h"
#include "RenderTarget.h"
#include "TemporaryFile.h"

// The stereo output as an audio file, written under a hidden temporary name next to its
// final name and renamed only once complete (TemporaryFile). Until commit succeeds,
// destroying the object removes the temporary file.
//
// Or a WAV stream on standard output, written as it is rendered: no temporary file then, and
// a failed render leaves in the pipe what it wrote so far (its reader learns of the failure
// from the exit status).
class OutputFile : public RenderTarget
{
  public:
    ~OutputFile() override;

    // Opens the temporary file and a writer of the format the target's name chooses, with
    // 24-bit integer or 32-bit float samples.
    // Returns nullptr and sets error when the target cannot be written.
    static std::unique_ptr<OutputFile> create(const juce::File& target, bool floatSamples, double sampleRate,
                                              juce::String& error);

    // A WAV stream on the descriptor (standard output); see StreamedWavWriter for its header.
    static std::unique_ptr<OutputFile> toPipe(int descriptor, bool floatSamples, double sampleRate,
                                              juce::String& error);

    juce::AudioFormatWriter& writer() override { return *audioWriter; }
    juce::String describeFormat() const override;

    // Finishes the file, checks that it reads back whole and renames it to the target.
    juce::String commit(juce::int64 expectedSamples) override;

    // For a stream: why writing it failed, empty if it did not (or for a file).
    juce::String writeFailure() const override;

  private:
    OutputFile(const juce::File& target, int bitsPerSample);
    OutputFile(int descriptor, int bitsPerSample);
    juce::String checkReadsBack(juce::int64 expectedSamples);
    juce::String finishPipe(juce::int64 expectedSamples);

    juce::AudioFormatManager formats;
    // Empty for a stream.
    std::optional<TemporaryFile> file;
    juce::AudioFormat* format = nullptr;
    const int bitsPerSample;
    // How far the writer wrote, as its stream counted (declared before the writer, which
    // updates it until it is gone).
    juce::int64 extentWritten = 0;
    // The stream's descriptor and what became of its writes; -1 for a file.
    const int descriptor = -1;
    PipeOutputStream::Outcome piped;
    std::unique_ptr<juce::AudioFormatWriter> audioWriter;
};
