#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The output file's stream as the audio writer sees it, keeping count of how far the writer
// has written. The writer owns and deletes its stream, and the last bytes only reach the disk
// then, where a full disk or a size limit may refuse them without anyone being told; the
// length on disk compared with this extent shows it afterwards.
class TrackedOutputStream : public juce::OutputStream
{
  public:
    TrackedOutputStream(std::unique_ptr<juce::FileOutputStream> file, juce::int64& extent);

    void flush() override;
    bool setPosition(juce::int64 position) override;
    juce::int64 getPosition() override;
    bool write(const void* data, size_t numBytes) override;

  private:
    std::unique_ptr<juce::FileOutputStream> file;
    juce::int64& extent;
};
