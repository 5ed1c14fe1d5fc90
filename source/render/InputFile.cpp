#include "InputFile.h"

#include "WavSampleReader.h"

namespace
{
// The readers of these formats fetch a few kilobytes per call from their stream; a buffer of
// this size turns that into a few large reads.
constexpr int readBufferBytes = 1 << 20;

// As AudioFormatManager::createReaderFor(File) chooses the format (by the file's extension
// first, then by its contents), on a buffered stream.
juce::AudioFormatReader* createReader(const juce::File& file, InputFile::Formats accepted)
{
    juce::AudioFormatManager formats;
    if (accepted == InputFile::Formats::player)
    {
        formats.registerFormat(new juce::WavAudioFormat(), true);
        formats.registerFormat(new juce::AiffAudioFormat(), false);
        formats.registerFormat(new juce::FlacAudioFormat(), false);
        formats.registerFormat(new juce::OggVorbisAudioFormat(), false);
    }
    else
    {
        formats.registerBasicFormats();
    }
    for (auto* format : formats)
        if (format->canHandleFile(file))
            if (auto stream = file.createInputStream())
                if (auto* reader = format->createReaderFor(
                        new juce::BufferedInputStream(stream.release(), readBufferBytes, true), true))
                    return reader;
    return nullptr;
}
} // namespace

std::unique_ptr<juce::AudioFormatReader> InputFile::open(const juce::File& file, juce::String& error,
                                                         Formats formats)
{
    const auto fail = [&](const juce::String& reason)
    {
        error = "cannot read " + file.getFullPathName() + ": " + reason;
        return nullptr;
    };

    if (file.isDirectory())
        return fail("it is a folder");
    if (!file.existsAsFile())
        return fail("no such file");
    if (juce::FileInputStream stream(file); !stream.openedOk())
        return fail(stream.getStatus().getErrorMessage());

    std::unique_ptr<juce::AudioFormatReader> reader(createReader(file, formats));
    if (reader == nullptr)
        return fail(formats == Formats::player ? "not a WAV, AIFF, FLAC or Ogg Vorbis audio file"
                                               : "not a WAV, AIFF or FLAC audio file");
    if (reader->numChannels != bFormatChannels)
        return fail("it has " + juce::String(reader->numChannels) +
                    (reader->numChannels == 1 ? " channel" : " channels") +
                    "; first-order B-format has 4 (W, Y, Z, X in ambiX; W, X, Y, Z in FuMa)");
    if (!(reader->sampleRate >= 1.0 && reader->sampleRate < 1.0e7))
        return fail("its sample rate (" + juce::String(reader->sampleRate) + " Hz) is not usable");
    if (reader->lengthInSamples < 0)
        return fail("its length is unknown");
    if (auto direct = WavSampleReader::tryFor(file, *reader))
        return direct;
    return reader;
}
