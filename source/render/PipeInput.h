#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes of a file descriptor (standard input), read in order and never sought in. Until
// letGo(), what has been read is kept, so that a reader that looked at the start of the stream
// and cannot read it can hand the whole stream, from its first byte, to another (the WAV
// reader to FFmpeg).
class PipeInput
{
  public:
    explicit PipeInput(int descriptor);

    // Up to `size` bytes: how many were read, 0 at the end, -1 when reading failed.
    int read(void* buffer, int size);
    // As read(), but goes on until `size` bytes or the end.
    int readFully(void* buffer, int size);

    // The next read starts again at the first byte. Only before letGo().
    void rewind();
    // Stops keeping what is read (what was kept is still read first after a rewind()).
    void letGo();

    // Why the last read failed, empty if none did.
    const std::string& error() const { return failure; }

  private:
    int readDescriptor(std::uint8_t* buffer, int size);

    const int descriptor;
    std::vector<std::uint8_t> kept;
    size_t replayed = 0;
    bool keeping = true;
    std::string failure;
};
