/*
 * Takes an answer from the source strictly front to back: a preamble that names the kind, a header
 * for that kind, then the set's arrays or the refusal's text. Failures go through malformed, which
 * records the text for reason(); successes go through finish, which also insists that the source
 * is used up. why and ended are reset at the start of read, so they describe the latest answer
 * alone.
 */
#include "SofaAnswerReader.h"

#include "SofaAnswerFormat.h"
#include "SofaReadStatus.h"

#include <cmath>
#include <cstring>

SofaAnswerReader::SofaAnswerReader(SofaAnswerSource& source) : source(source) {}

SofaAnswerReader::Outcome SofaAnswerReader::read(SofaHrirSet& set)
{
    set.clear();
    why.clear();
    ended = false;

    sofa_answer::Preamble preamble{};
    // An answer of no bytes and one cut inside the preamble both end here, with endedEarly() true.
    if (!readPart(&preamble, sizeof preamble))
        return malformed("no answer");
    if (std::memcmp(preamble.magic, sofa_answer::magic, sizeof preamble.magic) != 0)
        return malformed("not an answer of the SOFA reader");
    if (preamble.version != sofa_answer::version)
        return malformed("answer of version " + std::to_string(preamble.version) + ", expected " +
                         std::to_string(sofa_answer::version));
    if (preamble.kind == static_cast<std::uint32_t>(sofa_answer::Kind::set))
    {
        // readSet fills the fields before it has checked the samples, so a failure can leave the
        // set partly filled. Clearing here covers all of its exits.
        const Outcome outcome = readSet(set);
        if (outcome != Outcome::set)
            set.clear();
        return outcome;
    }
    if (preamble.kind == static_cast<std::uint32_t>(sofa_answer::Kind::refusal))
        return readRefusal();
    return malformed("unknown kind of answer " + std::to_string(preamble.kind));
}

SofaAnswerReader::Outcome SofaAnswerReader::readSet(SofaHrirSet& set)
{
    sofa_answer::SetHeader header{};
    if (!readPart(&header, sizeof header))
        return malformed("the set's header ended early");
    // SofaHrirSet takes a fileId of 0 as empty, so fetchNearest would give silence whatever the
    // arrays held.
    if (header.fileId == 0)
        return malformed("a set without a file id");
    if (header.measurementCount < 1 || header.irLength < 1)
        return malformed("a set without measurements or samples");
    const auto m = static_cast<std::size_t>(header.measurementCount);
    const auto n = static_cast<std::size_t>(header.irLength);
    // The reader's own limit, checked without forming a product that could wrap around.
    if (m > SofaHrirSet::maxTotalSamples / 2 / n)
        return malformed("a set larger than the reader accepts");
    if (header.sampleRate == 0 || header.responseRate != header.sampleRate)
        return malformed("a set with an impossible sampling rate");

    set.fileId = header.fileId;
    set.irLength = header.irLength;
    set.sampleRate = header.sampleRate;
    set.measurementCount = header.measurementCount;
    set.responseRate = header.responseRate;
    // The arrays carry no tags or lengths, so this order must match writeSet. The first one that
    // ends short stops the chain before the next is allocated.
    if (!readArray(set.delays, 2 * m) || !readArray(set.azimuth, m) || !readArray(set.elevation, m) ||
        !readArray(set.distance, m) || !readArray(set.impulseResponses, m * 2 * n))
        return malformed("the set ended early");
    // isfinite is needed beside the range test, because a comparison with NaN is false and would
    // let it pass.
    for (const float x : set.impulseResponses)
        if (!std::isfinite(x) || std::fabs(x) > 1.0f)
            return malformed("a response sample that is not finite or not normalised");
    return finish(Outcome::set);
}

SofaAnswerReader::Outcome SofaAnswerReader::readRefusal()
{
    sofa_answer::RefusalHeader header{};
    if (!readPart(&header, sizeof header))
        return malformed("the refusal ended early");
    // Relies on none being the first and outOfMemory the last enumerator; an error added after it
    // needs this bound moved.
    if (header.error == static_cast<std::uint32_t>(SofaReadError::none) ||
        header.error > static_cast<std::uint32_t>(SofaReadError::outOfMemory))
        return malformed("a refusal without a known error");
    if (header.length < 1 || header.length > sofa_answer::maxReasonLength)
        return malformed("a refusal whose reason is empty or too long");
    std::string text(header.length, '\0');
    if (!readPart(text.data(), text.size()))
        return malformed("the refusal ended early");
    if (text.find('\0') != std::string::npos)
        return malformed("a refusal whose reason is not text");
    // finish can still replace this text when bytes follow the refusal.
    why = std::move(text);
    return finish(Outcome::refusal);
}

// Sets ended only when the source runs short, so a check that fails on bytes that did arrive
// leaves endedEarly() false.
bool SofaAnswerReader::readPart(void* into, std::size_t size)
{
    if (source.readExactly(into, size))
        return true;
    ended = true;
    return false;
}

template<typename T>
bool SofaAnswerReader::readArray(std::vector<T>& values, std::size_t count)
{
    values.resize(count);
    return readPart(values.data(), count * sizeof(T));
}

SofaAnswerReader::Outcome SofaAnswerReader::finish(Outcome outcome)
{
    if (!source.isAtEnd())
        return malformed("more bytes than the answer announced");
    return outcome;
}

SofaAnswerReader::Outcome SofaAnswerReader::malformed(const std::string& what)
{
    why = what;
    return Outcome::malformed;
}
