#include "InputFile.h"

std::unique_ptr<juce::AudioFormatReader> InputFile::open(const juce::File& file, juce::String& error)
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

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
        return fail("not a WAV, AIFF or FLAC audio file");
    if (reader->numChannels != bFormatChannels)
        return fail("it has " + juce::String(reader->numChannels) +
                    (reader->numChannels == 1 ? " channel" : " channels") +
                    "; first-order B-format has 4 (W, Y, Z, X in ambiX; W, X, Y, Z in FuMa)");
    if (!(reader->sampleRate >= 1.0 && reader->sampleRate < 1.0e7))
        return fail("its sample rate (" + juce::String(reader->sampleRate) + " Hz) is not usable");
    if (reader->lengthInSamples < 0)
        return fail("its length is unknown");
    return reader;
}
