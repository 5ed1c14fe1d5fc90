#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <vector>

// Reads the samples of a plain WAV file (RIFF, 16-, 24- or 32-bit integers or 32-bit floats)
// straight from its data chunk into floats, in large reads and one tight loop a channel: the
// general WAV reader converts each sample through its generic format converters, which cost
// the render as much as the processing. The
// values are bit for bit those of the general reader (integers scaled by 2^-31 after shifting
// them to 32 bits, floats as stored, zeros where the file ends early).
class WavSampleReader : public juce::AudioFormatReader
{
  public:
    // A reader for `file` when it is a WAV file of that kind and its layout agrees with what
    // `opened` (the general reader of the same file) found; nullptr otherwise, and the general
    // reader serves.
    static std::unique_ptr<juce::AudioFormatReader> tryFor(const juce::File& file,
                                                           const juce::AudioFormatReader& opened);

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

  private:
    struct Layout
    {
        juce::int64 dataStart = 0;
        juce::int64 dataBytes = 0;
        int bits = 0;
        bool floats = false;
        int channels = 0;
    };
    static bool findLayout(juce::InputStream& in, Layout& layout);

    WavSampleReader(juce::FileInputStream* stream, const Layout& layout, const juce::AudioFormatReader& opened);
    void convert(const char* frames, int numFrames, int channel, float* out) const;

    Layout layout;
    int bytesPerFrame;
    std::vector<char> bytes;
};
