/*
 * Collects writes in a fixed buffer and sends it to the descriptor when it is full and more
 * follows, on flush() and on destruction. The first error, stored in the caller's outcome, stops
 * all further output.
 */
#include "PipeOutputStream.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace
{
constexpr size_t bufferBytes = 1 << 16;
}

PipeOutputStream::PipeOutputStream(int fd, Outcome& result) : descriptor(fd), outcome(result)
{
    buffer.resize(bufferBytes);
}

PipeOutputStream::~PipeOutputStream()
{
    drain();
}

void PipeOutputStream::flush()
{
    drain();
}

bool PipeOutputStream::setPosition(juce::int64 newPosition)
{
    // The position counts bytes accepted, including those still buffered.
    return newPosition == position;
}

juce::int64 PipeOutputStream::getPosition()
{
    return position;
}

bool PipeOutputStream::write(const void* data, size_t numBytes)
{
    if (outcome.error != 0)
        return false;
    const auto* bytes = static_cast<const char*>(data);
    position += static_cast<juce::int64>(numBytes);
    while (numBytes > 0)
    {
        // Writing 70000 bytes to an empty stream sends 65536 and leaves 4464 buffered.
        if (buffered == buffer.size() && !drain())
            return false;
        const size_t n = std::min(numBytes, buffer.size() - buffered);
        std::memcpy(buffer.data() + buffered, bytes, n);
        buffered += n;
        bytes += n;
        numBytes -= n;
    }
    return true;
}

bool PipeOutputStream::drain()
{
    size_t done = 0;
    while (done < buffered && outcome.error == 0)
    {
        const auto n = ::write(descriptor, buffer.data() + done, buffered - done);
        if (n > 0)
        {
            done += static_cast<size_t>(n);
            outcome.written += n;
        }
        else if (n == 0 || errno != EINTR)
        {
            // A write that returns 0 sets no errno, so EIO stands in and ends the loop.
            outcome.error = n == 0 ? EIO : errno;
        }
    }
    // After an error the unsent rest is dropped; outcome.written counts only what the descriptor
    // took.
    buffered = 0;
    return outcome.error == 0;
}
