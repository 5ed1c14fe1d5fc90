#pragma once

#include <bit>
#include <cstdint>

// The form in which orvella-sofa-reader hands one SOFA file's set, or the reason it refused
// the file, to the process that started it, through its standard output.
//
// Every number is 4 bytes, little-endian (both ends are built together, for little-endian
// machines only; the static_assert below keeps it so). An answer is, in this order:
//   magic        8 bytes  "ORVSOFA" and a line feed
//   version      uint32   sofa_answer::version
//   kind         uint32   sofa_answer::Kind
// then for Kind::set, the fields of SofaHrirSet and its arrays, sizes first:
//   fileId, irLength (N), sampleRate, measurementCount (M), responseRate
//   delays       2M int32
//   azimuth, elevation, distance   M float32 each
//   impulseResponses               M x 2 x N float32
// or for Kind::refusal:
//   error        uint32   SofaReadError
//   length       uint32   bytes of the reason, 1 to maxReasonLength
//   reason       UTF-8, SofaReadStatus::message() of the refusal
// and nothing after it: the stream ends with the answer.
namespace sofa_answer
{
static_assert(std::endian::native == std::endian::little, "the answer is read and written in place");

inline constexpr char magic[8] = {'O', 'R', 'V', 'S', 'O', 'F', 'A', '\n'};
inline constexpr std::uint32_t version = 1;
inline constexpr std::uint32_t maxReasonLength = 4096;

enum class Kind : std::uint32_t
{
    set = 1,
    refusal = 2,
};

struct Preamble
{
    char magic[8];
    std::uint32_t version;
    std::uint32_t kind;
};

struct SetHeader
{
    std::int32_t fileId;
    std::int32_t irLength;
    std::uint32_t sampleRate;
    std::int32_t measurementCount;
    std::uint32_t responseRate;
};

struct RefusalHeader
{
    std::uint32_t error;
    std::uint32_t length;
};

static_assert(sizeof(Preamble) == 16 && sizeof(SetHeader) == 20 && sizeof(RefusalHeader) == 8,
              "the structures are the answer's bytes, without padding");
} // namespace sofa_answer
