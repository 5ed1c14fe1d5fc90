/*
 * Turns a set or a refusal into the bytes SofaAnswerReader takes apart: preamble, header, then
 * payload. The parts go to the sink in a chain of &&, so its first false skips the rest and
 * becomes the result. Structs and arrays are sent as they lie in memory, so both ends must agree
 * on layout and byte order.
 */
#include "SofaAnswerWriter.h"

#include "SofaAnswerFormat.h"

#include <algorithm>
#include <cstring>
#include <string>

SofaAnswerWriter::SofaAnswerWriter(Sink sink) : sink(std::move(sink)) {}

bool SofaAnswerWriter::writeSet(const SofaHrirSet& set)
{
    const sofa_answer::SetHeader header{set.fileId, set.irLength, set.sampleRate, set.measurementCount,
                                        set.responseRate};
    return writePreamble(static_cast<std::uint32_t>(sofa_answer::Kind::set)) &&
           sink(&header, sizeof header) && writeArray(set.delays) && writeArray(set.azimuth) &&
           writeArray(set.elevation) && writeArray(set.distance) && writeArray(set.impulseResponses);
}

bool SofaAnswerWriter::writeRefusal(const SofaReadStatus& status)
{
    std::string reason = status.message();
    // The reader rejects a reason longer than maxReasonLength, so an overlong message loses its
    // tail here. The header is built after the cut and so gives the shortened length.
    reason.resize(std::min<std::size_t>(reason.size(), sofa_answer::maxReasonLength));
    const sofa_answer::RefusalHeader header{static_cast<std::uint32_t>(status.error),
                                            static_cast<std::uint32_t>(reason.size())};
    return writePreamble(static_cast<std::uint32_t>(sofa_answer::Kind::refusal)) &&
           sink(&header, sizeof header) && sink(reason.data(), reason.size());
}

bool SofaAnswerWriter::writePreamble(std::uint32_t kind)
{
    sofa_answer::Preamble preamble{};
    std::memcpy(preamble.magic, sofa_answer::magic, sizeof preamble.magic);
    preamble.version = sofa_answer::version;
    preamble.kind = kind;
    return sink(&preamble, sizeof preamble);
}

template<typename T>
bool SofaAnswerWriter::writeArray(const std::vector<T>& values)
{
    static_assert(sizeof(T) == 4);
    // An empty vector counts as written and skips the sink, since its data() may be null.
    return values.empty() || sink(values.data(), values.size() * sizeof(T));
}
