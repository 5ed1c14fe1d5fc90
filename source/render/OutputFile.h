#pragma once


#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// The stereo output, written under a hidden temporary name next to its final name and
// renamed only once complete, so that no reader ever finds a half-written file under the
// final name. Until commit succeeds, destroying the object removes the temporary file.
class OutputFile
{
  public:
    ~OutputFile();

    // Opens the temporary file and a writer of the format the target's name chooses, with
    // 24-bit integer or 32-bit float samples.
    // Returns nullptr and sets error when the target cannot be written.
    static std::unique_ptr<OutputFile> create(const juce::File& target,
                                              bool floatSamples, double sampleRate,
                                              juce::String& error);

    juce::AudioFormatWriter& writer() { return *audioWriter; }
    const juce::File& temporaryFile() const { return temporary; }
    juce::String describeFormat() const;

    // Finishes the file, checks that it reads back whole and renames it to the target.
    // Returns an empty text on success, else the reason.
    juce::String commit(juce::int64 expectedSamples);

  private:
    OutputFile(const juce::File& target, const juce::File& temporary, int bitsPerSample);
    juce::String checkReadsBack(juce::int64 expectedSamples);

    juce::AudioFormatManager formats;
    const juce::File target;
    const juce::File temporary;
    juce::AudioFormat* format = nullptr;
    const int bitsPerSample;
    // How far the writer wrote, as its stream counted (declared before the writer, which
    // updates it until it is gone).
    juce::int64 extentWritten = 0;
    std::unique_ptr<juce::AudioFormatWriter> audioWriter;
    bool committed = false;
};
