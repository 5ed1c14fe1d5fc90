#include "OutputFile.h"

#include "StreamedWavWriter.h"
#include "TrackedOutputStream.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// libFLAC's own default compression level.
constexpr int flacQualityIndex = 5;
} // namespace

OutputFile::OutputFile(const juce::File& target, int bits) : file(std::in_place, target), bitsPerSample(bits)
{
    formats.registerBasicFormats();
    format = formats.findFormatForFileExtension(target.getFileExtension());
}

OutputFile::OutputFile(int fd, int bits) : bitsPerSample(bits), descriptor(fd) {}

// The writer goes first: it finishes its file before an uncommitted one is removed.
OutputFile::~OutputFile()
{
    audioWriter.reset();
}

std::unique_ptr<OutputFile> OutputFile::create(const juce::File& target, bool floatSamples, double sampleRate,
                                               juce::String& error)
{
    const auto fail = [&](const juce::String& reason)
    {
        error = "cannot write " + target.getFullPathName() + ": " + reason;
        return nullptr;
    };

    if (auto reason = TemporaryFile::whyNotWritable(target); reason.isNotEmpty())
        return fail(reason);

    const int bits = floatSamples ? 32 : 24;
    std::unique_ptr<OutputFile> output(new OutputFile(target, bits));
    if (output->format == nullptr)
        return fail("no audio format for the extension \"" + target.getFileExtension() + "\"");

    auto fileStream = std::make_unique<juce::FileOutputStream>(output->file->path());
    if (!fileStream->openedOk())
        return fail(fileStream->getStatus().getErrorMessage());
    auto stream = std::make_unique<TrackedOutputStream>(std::move(fileStream), output->extentWritten);

    const int quality = output->format->getFormatName().containsIgnoreCase("flac") ? flacQualityIndex : 0;
    output->audioWriter.reset(output->format->createWriterFor(stream.get(), sampleRate, 2, bits, {}, quality));
    if (output->audioWriter == nullptr)
        return fail(output->format->getFormatName() + " cannot hold " + juce::String(bits) + "-bit stereo at " +
                    juce::String(sampleRate) + " Hz");
    stream.release();
    return output;
}

std::unique_ptr<OutputFile> OutputFile::toPipe(int descriptor, bool floatSamples, double sampleRate,
                                               juce::String& error)
{
    if (isatty(descriptor) == 1)
    {
        error = "cannot write standard output: it is a terminal; pipe it on (e.g. orvella-render INPUT - | "
                "ffmpeg -i - "
                "OUTPUT) or redirect it to a file";
        return nullptr;
    }
    // The header stores the rate as a whole number.
    if (sampleRate != std::floor(sampleRate) || sampleRate > 0xffffffff / 8.0)
    {
        error = "cannot write standard output: WAV cannot hold a rate of " + juce::String(sampleRate) + " Hz";
        return nullptr;
    }
    const int bits = floatSamples ? 32 : 24;
    std::unique_ptr<OutputFile> file(new OutputFile(descriptor, bits));
    file->audioWriter = std::make_unique<StreamedWavWriter>(new PipeOutputStream(descriptor, file->piped),
                                                            sampleRate, 2, floatSamples);
    return file;
}

juce::String OutputFile::describeFormat() const
{
    if (descriptor >= 0)
        return juce::String("WAV stream, ") + (bitsPerSample == 32 ? "32-bit float" : "24-bit");
    const auto container = format->getFormatName().upToFirstOccurrenceOf(" ", false, false);
    return container + ", " + (bitsPerSample == 32 ? "32-bit float" : "24-bit");
}

juce::String OutputFile::commit(juce::int64 expectedSamples)
{
    // The writers finish their headers (and FLAC its last frames) when destroyed.
    audioWriter.reset();
    if (descriptor >= 0)
        return finishPipe(expectedSamples);
    if (auto error = checkReadsBack(expectedSamples); error.isNotEmpty())
        return error;
    return file->commit();
}

juce::String OutputFile::checkReadsBack(juce::int64 expectedSamples)
{
    // A full disk or a failing device may only show when the last bytes are flushed, after
    // the writer can report it: the file is then shorter than what was written to it, while
    // its header, rewritten in place at the start, may still claim the whole length.
    const auto incomplete =
        "cannot write " + file->target().getFullPathName() + ": the written file is incomplete (disk full?)";
    if (file->path().getSize() != extentWritten)
        return incomplete;
    std::unique_ptr<juce::AudioFormatReader> reader(
        format->createReaderFor(new juce::FileInputStream(file->path()), true));
    if (reader == nullptr || reader->numChannels != 2 || reader->lengthInSamples != expectedSamples)
        return incomplete;
    return {};
}

juce::String OutputFile::writeFailure() const
{
    if (descriptor < 0 || piped.error == 0)
        return {};
    return "writing standard output failed: " + juce::String(std::strerror(piped.error)) +
           (piped.error == EPIPE ? " (its reader closed it)" : "");
}

// A pipe keeps the header's "until the end" sizes. Standard output redirected to a file gets
// the true sizes written in place, as a WAV file would have them; a file opened for
// appending cannot be written in place, nor one that did not start at the header.
juce::String OutputFile::finishPipe(juce::int64 expectedSamples)
{
    if (auto failure = writeFailure(); failure.isNotEmpty())
        return failure;
    const juce::int64 dataBytes = expectedSamples * 2 * bitsPerSample / 8;
    struct stat status = {};
    const off_t end = lseek(descriptor, 0, SEEK_CUR);
    const int flags = fcntl(descriptor, F_GETFL);
    const off_t start = end - static_cast<off_t>(piped.written);
    const auto fields = StreamedWavWriter::sizeFields(dataBytes);
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && end >= 0 && start >= 0 && flags >= 0 &&
        (flags & O_APPEND) == 0 && !fields.empty() &&
        piped.written == dataBytes + StreamedWavWriter::headerBytes)
    {
        const bool patched = pwrite(descriptor, fields.data(), 4, start + 4) == 4 &&
                             pwrite(descriptor, fields.data() + 4, 4, start + 40) == 4;
        if (!patched)
            return "writing standard output failed: " + juce::String(std::strerror(errno));
    }
    return {};
}
