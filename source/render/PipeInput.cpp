/*
 * Reads come from two sources in turn: the bytes kept from earlier reads, then the descriptor.
 * While keeping is on, new bytes join the kept ones, so rewind() can start over without seeking.
 */
#include "PipeInput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

PipeInput::PipeInput(int fd) : descriptor(fd) {}

int PipeInput::read(void* buffer, int size)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    if (size <= 0)
        return 0;
    // One call never mixes the two sources, so a short count is not the end: with 12 bytes kept
    // and 4 replayed, a request for 100 returns 8.
    if (replayed < kept.size())
    {
        const auto n = std::min(static_cast<size_t>(size), kept.size() - replayed);
        std::memcpy(out, kept.data() + replayed, n);
        replayed += n;
        if (!keeping && replayed == kept.size())
        {
            kept.clear();
            kept.shrink_to_fit();
            replayed = 0;
        }
        return static_cast<int>(n);
    }
    const int got = readDescriptor(out, size);
    if (got > 0 && keeping)
    {
        kept.insert(kept.end(), out, out + got);
        // Without this the next read would replay the bytes just delivered.
        replayed = kept.size();
    }
    return got;
}

int PipeInput::readFully(void* buffer, int size)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    int done = 0;
    while (done < size)
    {
        const int got = read(out + done, size - done);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

void PipeInput::rewind()
{
    replayed = 0;
}

void PipeInput::letGo()
{
    keeping = false;
    // After a rewind() the kept bytes are still owed to the reader; read() then frees them once
    // replayed.
    if (replayed == kept.size())
    {
        kept.clear();
        kept.shrink_to_fit();
        replayed = 0;
    }
}

int PipeInput::readDescriptor(std::uint8_t* buffer, int size)
{
    for (;;)
    {
        const auto got = ::read(descriptor, buffer, static_cast<size_t>(size));
        if (got >= 0)
            return static_cast<int>(got);
        if (errno != EINTR)
        {
            failure = std::strerror(errno);
            return -1;
        }
    }
}
