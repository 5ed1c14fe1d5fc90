#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// A file descriptor (standard output) as the stream an audio writer writes to: forward only,
// in large writes. A failed write (a reader that closed the pipe, a full disk) fails this and
// every later write; the outcome, kept by the caller, outlives the stream, which the writer
// owns and deletes.
class PipeOutputStream : public juce::OutputStream
{
  public:
    struct Outcome
    {
        std::int64_t written = 0;
        // errno of the failed write, 0 while none failed.
        int error = 0;
    };

    PipeOutputStream(int descriptor, Outcome& outcome);
    ~PipeOutputStream() override;

    void flush() override;
    bool setPosition(juce::int64 position) override;
    juce::int64 getPosition() override;
    bool write(const void* data, size_t numBytes) override;

  private:
    bool drain();

    const int descriptor;
    Outcome& outcome;
    std::vector<char> buffer;
    size_t buffered = 0;
    juce::int64 position = 0;
};
