#include "RenderCommand.h"

#include "InputFile.h"
#include "OfflineRenderer.h"
#include "OutputFile.h"
#include "ProcessorSetup.h"
#include "ProgressBar.h"
#include "RenderOptions.h"
#include "RenderSummary.h"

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

struct RenderRun
{
    const RenderOptions& options;
    RenderCommand::Environment& environment;

    int execute()
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto inputFile = resolve(options.inputPath);
        const auto outputFile = resolve(options.outputPath);
        if (sameFile(inputFile, outputFile))
            return fail(environment, "the output would replace the input " + inputFile.getFullPathName(),
                        RenderCommand::invalidCommandLine);

        juce::String error;
        const auto reader = InputFile::open(inputFile, error);
        if (reader == nullptr)
            return fail(environment, error, RenderCommand::renderFailed);

        LumarindAudioProcessor processor;
        processor.visualsWanted = false;
        // The file's rate first, so that a SOFA set is prepared once, for the rate it will run at.
        processor.prepareToPlay(reader->sampleRate, options.blockSize);
        if (error = ProcessorSetup::apply(options, processor); error.isNotEmpty())
            return fail(environment, error, RenderCommand::renderFailed);

        const auto output = OutputFile::create(outputFile, options.sampleFormat == RenderOptions::SampleFormat::float32,
                                              reader->sampleRate, error);
        if (output == nullptr)
            return fail(environment, error, RenderCommand::renderFailed);

        return render(processor, *reader, *output, outputFile, started);
    }

    int render(LumarindAudioProcessor& processor, juce::AudioFormatReader& reader, OutputFile& output,
               const juce::File& outputFile, double started)
    {
        const bool showProgress =
            !options.quiet && environment.errIsTerminal &&
            static_cast<double>(reader.lengthInSamples) / reader.sampleRate > progressMinimumSeconds;
        ProgressBar progressBar(environment.err, showProgress, reader.sampleRate);

        OfflineRenderer renderer(processor, options.blockSize, options.sameLength);
        const auto result = renderer.render(reader, output.writer(),
                                            [&](juce::int64 written, juce::int64 total)
                                            {
                                                progressBar.update(written, total);
                                                return environment.interruption() == 0;
                                            });
        progressBar.finish();

        if (result.cancelled)
            return fail(environment, "interrupted; nothing was written", 128 + environment.interruption());
        if (result.error.isNotEmpty())
            return fail(environment, result.error + "; nothing was written", RenderCommand::renderFailed);
        if (auto error = output.commit(result.samplesWritten); error.isNotEmpty())
            return fail(environment, error, RenderCommand::renderFailed);

        if (!options.quiet)
        {
            RenderSummary summary;
            summary.outputPath = outputFile.getFullPathName().toStdString();
            summary.formatDescription = output.describeFormat().toStdString();
            summary.filterDescription = ProcessorSetup::describeFilters(processor).toStdString();
            summary.sampleRate = reader.sampleRate;
            summary.inputSamples = result.inputSamples;
            summary.samplesWritten = result.samplesWritten;
            summary.peak = result.peak;
            summary.integerOutput = options.sampleFormat == RenderOptions::SampleFormat::int24;
            summary.secondsTaken = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
            environment.out << summary.text() << std::flush;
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
    RenderRun run{*parsed.options, environment};
    return run.execute();
}
