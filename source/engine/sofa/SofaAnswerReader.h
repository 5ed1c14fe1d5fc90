#pragma once

#include "SofaAnswerSource.h"
#include "SofaHrirSet.h"

#include <string>

// Reads one answer of orvella-sofa-reader (SofaAnswerFormat.h) and trusts none of it: every
// size is checked against the reader's own limits before anything is allocated, and the set
// must be what readSofaFile could have produced (counts agreeing with the arrays, responses
// finite and peak-normalised), or the answer counts as malformed.
class SofaAnswerReader
{
  public:
    enum class Outcome
    {
        set,       // `set` holds the file's set
        refusal,   // the file was refused; reason() is the reader's own text
        malformed, // reason() says what was wrong; endedEarly() tells a short answer apart
    };

    explicit SofaAnswerReader(SofaAnswerSource& source);

    // The set is cleared first and stays empty unless the outcome is Outcome::set.
    Outcome read(SofaHrirSet& set);

    const std::string& reason() const { return why; }
    // The answer stopped before its announced end (nothing at all, or a part).
    bool endedEarly() const { return ended; }

  private:
    Outcome readSet(SofaHrirSet& set);
    Outcome readRefusal();
    bool readPart(void* into, std::size_t size);
    template<typename T>
    bool readArray(std::vector<T>& values, std::size_t count);
    Outcome finish(Outcome outcome);
    Outcome malformed(const std::string& what);

    SofaAnswerSource& source;
    std::string why;
    bool ended = false;
};
