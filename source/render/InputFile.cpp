/*
 * Opens a file or a pipe as four-channel audio, or explains in a text why it cannot. Files go
 * through createReader() and open() when a JUCE format reads them, a pipe first through
 * WavStreamReader; what those do not take goes to the FFmpeg module, where chooseStream() picks
 * the stream and throughFfmpeg() wraps it. A refusal is an empty result with error set; on success
 * error is left as it was, so the result is what tells.
 */
#include "InputFile.h"

#include "MediaSupport.h"
#include "MediaSupportModule.h"
#include "ReaderStream.h"
#include "WavSampleReader.h"
#include "WavStreamReader.h"

#include <unistd.h>

namespace
{
// The readers of these formats fetch a few kilobytes per call from their stream; a buffer of
// this size turns that into a few large reads.
constexpr int readBufferBytes = 1 << 20;

// Inside InputFile's members the plain name means the class's channel count, so openPipe() writes
// ::bFormatChannels for this text.
const juce::String bFormatChannels = "first-order B-format has 4 (W, Y, Z, X in ambiX; W, X, Y, Z in FuMa)";

juce::String channelCount(int channels)
{
    return juce::String(channels) + (channels == 1 ? " channel" : " channels");
}

bool usableRate(double rate)
{
    // A NaN fails both comparisons and so is refused.
    return rate >= 1.0 && rate < 1.0e7;
}

juce::String text(const std::string& utf8)
{
    return juce::String::fromUTF8(utf8.c_str());
}

// The stream asked for, or the first audio stream of four channels; an empty text once it is
// chosen, else why none can be.
juce::String chooseStream(MediaAudioReader& media, std::optional<int> asked)
{
    const auto& streams = media.streams();
    const auto describe = [](const MediaAudioReader::StreamInfo& info)
    { return "stream " + juce::String(info.index) + " (" + text(info.codec) + ")"; };
    // A stream of the wrong size may still say what it is: a declared second order says more
    // than a count of channels.
    const auto wrongSize = [&](const MediaAudioReader::StreamInfo& info, const juce::String& what)
    {
        auto reason = what + " has " + channelCount(info.channels);
        // Selecting the stream serves to make its declaration available; the result is a refusal
        // either way, so it does not matter that this stream stays selected. A declaration without
        // a layout carries the more telling reason.
        if (media.selectStream(info.index).empty() && media.declaration() && !media.declaration()->layout)
            return reason + ": " + text(media.declaration()->refusal);
        return reason + "; " + bFormatChannels;
    };
    const auto select = [&](int index)
    {
        // selectStream() returns an empty text on success, which is passed on as chooseStream()'s
        // own sign of success.
        const auto refusal = media.selectStream(index);
        return refusal.empty() ? juce::String()
                               : "cannot decode " + describe(streams[size_t(index)]) + ": " + text(refusal);
    };

    if (asked)
    {
        // Checked before streams is indexed: with three streams, 3 or -1 gives "(streams 0 to 2)".
        if (*asked < 0 || *asked >= static_cast<int>(streams.size()))
            return "it has no stream " + juce::String(*asked) +
                   (streams.size() == 1 ? " (only stream 0)"
                                        : " (streams 0 to " + juce::String(streams.size() - 1) + ")");
        const auto& info = streams[static_cast<size_t>(*asked)];
        if (info.kind != "audio")
            return "stream " + juce::String(*asked) + " is " + text(info.kind) + ", not audio";
        if (info.channels != InputFile::bFormatChannels)
            return wrongSize(info, "its " + describe(info));
        return select(*asked);
    }

    std::vector<const MediaAudioReader::StreamInfo*> audio;
    juce::StringArray others;
    for (const auto& info : streams)
    {
        if (info.kind == "audio")
            audio.push_back(&info);
        else
            others.addIfNotAlreadyThere(text(info.kind));
    }
    if (audio.empty())
        return "it has no audio stream" +
               (others.isEmpty() ? juce::String() : " (only " + others.joinIntoString(", ") + ")");
    // The first stream of four channels decides: if it cannot be decoded, its refusal is returned
    // and no later one is tried.
    for (const auto* info : audio)
        if (info->channels == InputFile::bFormatChannels)
            return select(info->index);
    // With one audio stream the message can say what is wrong with it; with several it lists their
    // sizes.
    if (audio.size() == 1)
        return wrongSize(*audio.front(), "its audio, " + describe(*audio.front()) + ",");
    juce::StringArray counts;
    for (const auto* info : audio)
        counts.add(describe(*info) + ": " + channelCount(info->channels));
    return "none of its audio streams has 4 channels (" + counts.joinIntoString(", ") + "); " +
           bFormatChannels;
}

// The media read through FFmpeg, with the stream chosen.
std::optional<InputFile::Media> throughFfmpeg(std::unique_ptr<MediaAudioReader> media,
                                              std::optional<int> stream,
                                              const std::function<void(const juce::String&)>& fail)
{
    // fail returns nothing, so the comma runs it first and then yields the empty result;
    // openMedia() and openPipe() do the same.
    if (auto refusal = chooseStream(*media, stream); refusal.isNotEmpty())
        return fail(refusal), std::nullopt;
    if (!usableRate(media->sampleRate()))
        return fail("its sample rate (" + juce::String(media->sampleRate()) + " Hz) is not usable"),
               std::nullopt;
    InputFile::Media result;
    result.declaration = media->declaration();
    const auto& info = media->streams()[static_cast<size_t>(media->selectedStream())];
    result.description = "stream " + juce::String(info.index) + " (" + text(info.codec) + ") of a " +
                         text(media->containerName()) + " container";
    // Taken before the move empties media. The reader itself stays where it is, owned by samples,
    // so this pointer holds as long as samples does.
    result.ffmpeg = media.get();
    result.samples = std::move(media);
    return result;
}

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
    // Both streams are handed over with ownership: the buffered one deletes the file stream, and
    // createReaderFor() deletes the buffered one if it fails, so the next format starts on a fresh
    // stream. The result is nullptr when no format takes the file.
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
    // Returns a null pointer so that a refusal can be written as one return statement.
    const auto fail = [&](const juce::String& reason)
    {
        error = "cannot read " + file.getFullPathName() + ": " + reason;
        return nullptr;
    };

    // Asked first, because existsAsFile() is false for a folder too and would report it as
    // missing.
    if (file.isDirectory())
        return fail("it is a folder");
    if (!file.existsAsFile())
        return fail("no such file");
    // Opened just to learn the system's reason, such as missing permission, which createReader()
    // cannot pass on.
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
    // When tryFor() offers no reader of its own, JUCE's is used.
    if (auto direct = WavSampleReader::tryFor(file, *reader))
        return direct;
    return reader;
}

std::optional<InputFile::Media> InputFile::openMedia(const juce::File& file, std::optional<int> stream,
                                                     juce::String& error)
{
    const auto fail = [&](const juce::String& reason)
    { error = "cannot read " + file.getFullPathName() + ": " + reason; };

    if (file.isDirectory())
        return fail("it is a folder"), std::nullopt;
    if (!file.existsAsFile())
        return fail("no such file"), std::nullopt;
    if (juce::FileInputStream in(file); !in.openedOk())
        return fail(in.getStatus().getErrorMessage()), std::nullopt;

    // Tells whether a JUCE format reads the file. open() then makes its own reader and checks it,
    // so a WAV file of two channels gets open()'s reason and is not passed to FFmpeg.
    if (juce::AudioFormatReader* reader = createReader(file, Formats::renderer))
    {
        delete reader;
        // A WAV, AIFF or FLAC file holds one stream of audio.
        if (stream && *stream != 0)
            return fail("it has no stream " + juce::String(*stream) + " (only stream 0)"), std::nullopt;
        auto opened = open(file, error);
        // open() has already set error.
        if (opened == nullptr)
            return std::nullopt;
        Media media;
        media.samples = std::make_unique<OwnedReaderStream>(std::move(opened));
        return media;
    }

    // A file that a JUCE format opens has returned above, so it never needs the module.
    std::string why;
    auto* support = MediaSupportModule::get(why);
    if (support == nullptr)
        return fail("not a WAV, AIFF or FLAC audio file, and " + text(why)), std::nullopt;
    auto media = support->openAudio(file.getFullPathName().toStdString(), why);
    if (media == nullptr)
        return fail("not a WAV, AIFF or FLAC audio file, nor a media file FFmpeg reads (" + text(why) + ")"),
               std::nullopt;
    return throughFfmpeg(std::move(media), stream, fail);
}

std::optional<InputFile::Media> InputFile::openPipe(int descriptor, std::optional<int> stream,
                                                    juce::String& error)
{
    // What INPUT - reads, whichever descriptor it is.
    const juce::String name = "standard input";
    const auto fail = [&](const juce::String& reason) { error = "cannot read " + name + ": " + reason; };
    // A terminal would leave the read waiting for typed input.
    if (isatty(descriptor) == 1)
        return fail("it is a terminal; pipe a stream into it (e.g. ffmpeg -i INPUT -f wav - | orvella-render "
                    "- OUTPUT)"),
               std::nullopt;

    // Shared, because FFmpeg's read callback below keeps its own hold on it after this function
    // returns.
    auto input = std::make_shared<PipeInput>(descriptor);
    auto opening = WavStreamReader::open(input);
    if (opening.reader != nullptr)
    {
        auto& wav = *opening.reader;
        if (stream && *stream != 0)
            return fail("it has no stream " + juce::String(*stream) + " (only stream 0)"), std::nullopt;
        if (wav.numChannels() != bFormatChannels)
            return fail("it has " + channelCount(wav.numChannels()) + "; " + ::bFormatChannels), std::nullopt;
        if (!usableRate(wav.sampleRate()))
            return fail("its sample rate (" + juce::String(wav.sampleRate()) + " Hz) is not usable"),
                   std::nullopt;
        // declaration and ffmpeg keep their empty defaults for a WAV stream.
        Media media;
        media.description = "a WAV stream";
        media.samples = std::move(opening.reader);
        return media;
    }
    // There are three outcomes: a reader; a WAV stream that cannot be used, which ends here with
    // its reason; or notForThisReader, which leads on to FFmpeg.
    if (!opening.notForThisReader)
        return fail(text(opening.error)), std::nullopt;

    // Not a WAV stream of the usual kinds: FFmpeg reads it from its first byte.
    std::string why;
    auto* support = MediaSupportModule::get(why);
    if (support == nullptr)
        return fail("not a WAV stream, and " + text(why)), std::nullopt;
    // The attempt above has consumed the stream's start, and a pipe cannot seek; without rewind()
    // FFmpeg would miss those bytes.
    input->rewind();
    input->letGo();
    auto media = support->openAudio(
        [input](std::uint8_t* buffer, int size) { return input->read(buffer, size); }, why);
    if (media == nullptr)
        return fail("not a stream FFmpeg reads (" + text(why) + ")"), std::nullopt;
    return throughFfmpeg(std::move(media), stream, fail);
}
