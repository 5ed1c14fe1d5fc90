#pragma once

#include <cstddef>

// Where SofaAnswerReader takes an answer's bytes from: the pipe from a running
// orvella-sofa-reader, or a block of memory.
class SofaAnswerSource
{
  public:
    virtual ~SofaAnswerSource() = default;

    // Fills `into` with exactly `size` bytes; false when the answer ends (or cannot be read
    // any further) first.
    virtual bool readExactly(void* into, std::size_t size) = 0;
    // True when nothing follows what was read.
    virtual bool isAtEnd() = 0;
};
