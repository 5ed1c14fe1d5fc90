#pragma once

#include "SofaHrirSet.h"
#include "SofaReadStatus.h"

#include <cstddef>
#include <functional>

// Writes one answer of orvella-sofa-reader (SofaAnswerFormat.h) through `sink`, which takes
// a block of bytes and returns false once it cannot take more; the writer stops there.
class SofaAnswerWriter
{
  public:
    using Sink = std::function<bool(const void* bytes, std::size_t size)>;

    explicit SofaAnswerWriter(Sink sink);

    // A set as readSofaFile left it (not empty).
    bool writeSet(const SofaHrirSet& set);
    // Why readSofaFile refused the file: the status it gave.
    bool writeRefusal(const SofaReadStatus& status);

  private:
    bool writePreamble(std::uint32_t kind);
    template<typename T>
    bool writeArray(const std::vector<T>& values);

    Sink sink;
};
