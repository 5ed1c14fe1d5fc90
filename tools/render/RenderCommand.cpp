#include "RenderCommand.h"

#include "InputFile.h"
#include "OfflineRenderer.h"
#include "OutputFile.h"
#include "ProcessorSetup.h"
#include "ProgressBar.h"
#include "RenderOptions.h"
#include "RenderSummary.h"
#include "VideoOutputFile.h"

#include <filesystem>

namespace
{
// Shorter inputs finish before a progress bar would tell anything.
constexpr double progressMinimumSeconds = 5.0;

juce::File resolve(const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(path.c_str()));
}

// Also through a link or a second name: the rename at the end would replace the input.
bool sameFile(const juce::File& a, const juce::File& b)
{
    std::error_code error;
    return a == b || std::filesystem::equivalent(a.getFullPathName().toStdString(),
                                                 b.getFullPathName().toStdString(), error);
}

int fail(RenderCommand::Environment& environment, const juce::String& message, int status)
{
    environment.err << "orvella-render: " << message << "\n";
    return status;
}

RenderOptions::InputFormat formatOf(AmbisonicsDeclaration::Layout layout)
{
    return layout == AmbisonicsDeclaration::Layout::fuma ? RenderOptions::InputFormat::fuma
                                                         : RenderOptions::InputFormat::ambix;
}

juce::String nameOf(RenderOptions::InputFormat format)
{
    return format == RenderOptions::InputFormat::fuma ? "FuMa" : "ambiX";
}

struct RenderRun
{
    const RenderOptions& options;
    RenderCommand::Environment& environment;
    // The input's streams a video output does not copy.
    juce::String leftOut;

    int execute()
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const bool fromPipe = options.inputIsStandardInput();
        const bool toPipe = options.outputIsStandardOutput();
        const auto inputFile = resolve(options.inputPath);
        const auto outputFile = resolve(options.outputPath);
        if (!fromPipe && !toPipe && sameFile(inputFile, outputFile))
            return fail(environment, "the output would replace the input " + inputFile.getFullPathName(),
                        RenderCommand::invalidCommandLine);

        juce::String error;
        auto input = fromPipe ? InputFile::openPipe(environment.inputDescriptor, options.streamIndex, error)
                              : InputFile::openMedia(inputFile, options.streamIndex, error);
        if (!input)
            return fail(environment, error, RenderCommand::renderFailed);
        const auto inputName = fromPipe ? juce::String("standard input") : inputFile.getFullPathName();

        // The layout the input declares serves unless --input-format says otherwise; one that
        // cannot be rendered stops here.
        RenderOptions settings = options;
        juce::String declared;
        if (const auto& declaration = input->declaration)
        {
            const auto origin = juce::String(declaration->originText());
            if (!declaration->layout)
                return fail(environment,
                            "cannot render " + inputName + ": " + juce::String(declaration->refusal),
                            RenderCommand::renderFailed);
            const auto format = formatOf(*declaration->layout);
            if (options.inputFormat && *options.inputFormat != format)
                environment.err << "orvella-render: warning: " << inputName << " declares " << nameOf(format)
                                << " (" << origin << "); rendering it as " << nameOf(*options.inputFormat)
                                << ", as --input-format says\n";
            settings.inputFormat = options.inputFormat.value_or(format);
            declared = nameOf(format) + ", as " + origin + " declares";
        }

        SampleStream& samples = *input->samples;
        LumarindAudioProcessor processor;
        processor.visualsWanted = false;
        // The file's rate first, so that a SOFA set is prepared once, for the rate it will run at.
        processor.prepareToPlay(samples.sampleRate(), options.blockSize);
        if (error = ProcessorSetup::apply(settings, processor); error.isNotEmpty())
            return fail(environment, error, RenderCommand::renderFailed);

        const auto output = openOutput(*input, inputFile, outputFile, error);
        if (output == nullptr)
            return fail(environment, error, RenderCommand::renderFailed);

        juce::StringArray read;
        read.add(input->description);
        read.add(declared);
        read.removeEmptyStrings();
        return render(processor, samples, *output,
                      toPipe ? juce::String("standard output") : outputFile.getFullPathName(),
                      read.joinIntoString("; "), started);
    }

    // The stereo file, the WAV stream on standard output, or the video whose sound it becomes.
    std::unique_ptr<RenderTarget> openOutput(const InputFile::Media& input, const juce::File& inputFile,
                                             const juce::File& outputFile, juce::String& error)
    {
        const double rate = input.samples->sampleRate();
        if (options.video)
        {
            if (input.ffmpeg == nullptr)
            {
                error = "cannot read " + inputFile.getFullPathName() +
                        ": a WAV, AIFF or FLAC file holds no video (--video copies the input's video beside "
                        "the binaural sound)";
                return nullptr;
            }
            auto video = VideoOutputFile::create(outputFile, inputFile, *input.ffmpeg,
                                                 options.audioBitrateKbps.value_or(0), error);
            if (video != nullptr)
                leftOut = video->leftOut();
            return video;
        }
        const bool floatSamples = options.sampleFormat == RenderOptions::SampleFormat::float32;
        if (options.outputIsStandardOutput())
            return OutputFile::toPipe(environment.outputDescriptor, floatSamples, rate, error);
        return OutputFile::create(outputFile, floatSamples, rate, error);
    }

    int render(LumarindAudioProcessor& processor, SampleStream& input, RenderTarget& output,
               const juce::String& outputName, const juce::String& inputDescription, double started)
    {
        const auto length = input.estimatedLength().value_or(0);
        const bool showProgress = !options.quiet && environment.errIsTerminal &&
                                  static_cast<double>(length) / input.sampleRate() > progressMinimumSeconds;
        ProgressBar progressBar(environment.err, showProgress, input.sampleRate());

        // A video's sound ends with the sound it replaces, not a filter tail later.
        OfflineRenderer renderer(processor, options.blockSize, options.sameLength || options.video);
        const auto result = renderer.render(input, output.writer(),
                                            [&](juce::int64 written, juce::int64 total)
                                            {
                                                progressBar.update(written, total);
                                                return environment.interruption() == 0;
                                            });
        progressBar.finish();

        // A stream cannot be taken back: its reader has what was written so far.
        const juce::String lost = options.outputIsStandardOutput()
                                      ? "; the stream on standard output is incomplete"
                                      : "; nothing was written";
        if (result.cancelled)
            return fail(environment, "interrupted" + lost, 128 + environment.interruption());
        if (auto failure = output.writeFailure(); failure.isNotEmpty())
            return fail(environment, failure, RenderCommand::renderFailed);
        if (result.error.isNotEmpty())
            return fail(environment, result.error + lost, RenderCommand::renderFailed);
        if (auto error = output.commit(result.samplesWritten); error.isNotEmpty())
            return fail(environment, error, RenderCommand::renderFailed);

        if (!options.quiet)
        {
            RenderSummary summary;
            summary.outputPath = outputName.toStdString();
            summary.inputDescription = inputDescription.toStdString();
            summary.formatDescription = output.describeFormat().toStdString();
            summary.decoderDescription = ProcessorSetup::describeDecoder(processor).toStdString();
            summary.sampleRate = input.sampleRate();
            summary.inputSamples = result.inputSamples;
            summary.samplesWritten = result.samplesWritten;
            summary.peak = result.peak;
            summary.integerOutput =
                !options.video && options.sampleFormat == RenderOptions::SampleFormat::int24;
            summary.leftOut = leftOut.toStdString();
            summary.secondsTaken = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
            // Standard output carries the samples then.
            (options.outputIsStandardOutput() ? environment.err : environment.out)
                << summary.text() << std::flush;
        }
        return RenderCommand::success;
    }
};
} // namespace

int RenderCommand::run(const std::vector<std::string>& arguments, Environment& environment)
{
    const auto parsed = RenderOptions::parse(arguments);
    if (!parsed.options)
        return fail(environment, parsed.error, invalidCommandLine);
    if (parsed.options->helpRequested)
    {
        environment.out << RenderOptions::usage();
        return success;
    }
    RenderRun run{*parsed.options, environment, {}};
    return run.execute();
}
