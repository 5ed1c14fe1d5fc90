// Writes the demo B-format scene as a 4-channel 24-bit ambiX WAV file.
//   orvella-demo-scene [--rate HZ] OUTPUT.wav
#include "DemoScene.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

int main(int argc, char* argv[])
{
    double sampleRate = 48000.0;
    juce::String outputPath;
    bool valid = true;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument(argv[i]);
        if (argument == "--rate" && i + 1 < argc)
            sampleRate = juce::String(argv[++i]).getDoubleValue();
        else if (outputPath.isEmpty() && !argument.startsWith("-"))
            outputPath = argument;
        else
            valid = false;
    }
    if (!valid || outputPath.isEmpty() || sampleRate < 8000.0 || sampleRate > 384000.0)
    {
        std::cerr << "usage: orvella-demo-scene [--rate HZ (8000 to 384000, default 48000)] OUTPUT.wav\n";
        return 2;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(outputPath);
    const auto scene = DemoScene::synthesise(sampleRate);
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    if (stream->openedOk())
        writer.reset(wav.createWriterFor(stream.get(), sampleRate, juce::AudioChannelSet::discreteChannels(4),
                                         24, {}, 0));
    if (writer == nullptr)
    {
        std::cerr << "orvella-demo-scene: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }
    stream.release();
    if (!writer->writeFromAudioSampleBuffer(scene, 0, scene.getNumSamples()))
    {
        std::cerr << "orvella-demo-scene: writing " << file.getFullPathName() << " failed\n";
        return 1;
    }
    writer.reset();
    std::cout << file.getFullPathName() << "\n";
    return 0;
}
