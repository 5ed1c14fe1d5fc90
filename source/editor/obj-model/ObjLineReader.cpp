#include "ObjLineReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
bool isWhitespace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Decimal order of magnitude of a number as written ("123.4e5" -> 8, "0.001" -> -2), with
// the exponent saturated; only its sign matters to the caller.
long long decimalMagnitude(const char* first, const char* last)
{
    const char* const exponentMark = std::find_if(first, last, [](char c) { return c == 'e' || c == 'E'; });
    const char* const point = std::find(first, exponentMark, '.');
    const char* const firstNonZero =
        std::find_if(first, exponentMark, [](char c) { return c >= '1' && c <= '9'; });

    long long magnitude = firstNonZero < point ? point - firstNonZero : -(firstNonZero - point - 1);
    if (exponentMark == last)
        return magnitude;

    const char* digit = exponentMark + 1;
    const bool negative = digit < last && *digit == '-';
    if (digit < last && (*digit == '-' || *digit == '+'))
        ++digit;
    long long exponent = 0;
    for (; digit < last && isDigit(*digit); ++digit)
        exponent = std::min(exponent * 10 + (*digit - '0'), 1000000000LL);
    return magnitude + (negative ? -exponent : exponent);
}

// Like the IEEE conversion to nearest, but defined for every double: values that would
// round beyond the largest float become infinite.
float narrowToFloat(double value)
{
    constexpr double firstValueRoundingToInfinity = 0x1.ffffffp127;
    if (std::isfinite(value) && std::abs(value) >= firstValueRoundingToInfinity)
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}
} // namespace

void ObjLineReader::skipWhitespace()
{
    while (pos < end && isWhitespace(*pos))
        ++pos;
}

bool ObjLineReader::matchKeyword(const char* keyword)
{
    const auto length = static_cast<std::ptrdiff_t>(std::strlen(keyword));
    if (end - pos < length || std::memcmp(pos, keyword, static_cast<size_t>(length)) != 0)
        return false;
    if (pos + length < end && !isWhitespace(pos[length]))
        return false;
    pos += length;
    skipWhitespace();
    return true;
}

float ObjLineReader::readNumber()
{
    skipWhitespace();
    // std::from_chars does not depend on the C locale (a host may have set one with a
    // decimal comma) but rejects a leading plus sign, which OBJ writers do emit.
    const char* first = pos;
    if (first < end && *first == '+' && first + 1 < end && first[1] != '-' && first[1] != '+')
        ++first;

    double value = 0.0;
    const auto [last, error] = std::from_chars(first, end, value);
    if (error == std::errc::invalid_argument)
        return 0.0f;
    pos = last;
    if (error == std::errc::result_out_of_range)
    {
        const bool negative = *first == '-';
        const double magnitude =
            decimalMagnitude(first, last) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        value = negative ? -magnitude : magnitude;
    }
    return narrowToFloat(value);
}

ObjMesh::Vector3 ObjLineReader::readVector3()
{
    ObjMesh::Vector3 v;
    v.x = readNumber();
    v.y = readNumber();
    v.z = readNumber();
    return v;
}

ObjMesh::TextureCoordinate ObjLineReader::readTextureCoordinate()
{
    ObjMesh::TextureCoordinate t;
    t.u = readNumber();
    t.v = readNumber();
    return t;
}

std::vector<FaceVertexRef> ObjLineReader::readFace()
{
    std::vector<FaceVertexRef> face;
    while (hasNonBlank())
        face.push_back(readReference());
    return face;
}

juce::String ObjLineReader::readToken()
{
    const char* const tokenEnd = std::find_if(pos, end, [](char c) { return c == ' ' || c == '\t'; });
    const auto token = juce::String::fromUTF8(pos, static_cast<int>(tokenEnd - pos));
    pos = tokenEnd;
    return token;
}

// Forms: v, v/t, v//n, v/t/n (OBJ numbers count from 1).
FaceVertexRef ObjLineReader::readReference()
{
    FaceVertexRef ref;
    skipWhitespace();
    ref.vertex = readIndex();
    skipToTokenEnd();
    if (!consumeSlash())
        return ref;

    if (pos < end && *pos == '/')
    {
        ++pos;
    }
    else
    {
        ref.textureCoordinate = readIndex();
        skipToTokenEnd();
        if (!consumeSlash())
            return ref;
    }
    ref.normal = readIndex();
    skipToTokenEnd();
    return ref;
}

// The OBJ number minus one. The magnitude saturates so that absurdly long digit runs end up
// out of range instead of overflowing.
int32_t ObjLineReader::readIndex()
{
    bool negative = false;
    if (pos < end && (*pos == '+' || *pos == '-'))
        negative = *pos++ == '-';

    constexpr long long saturation = 1LL << 32;
    long long value = 0;
    for (; pos < end && isDigit(*pos); ++pos)
        value = std::min(value * 10 + (*pos - '0'), saturation);

    const long long index = (negative ? -value : value) - 1;
    return static_cast<int32_t>(std::clamp<long long>(index, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max()));
}

void ObjLineReader::skipToTokenEnd()
{
    pos = std::find_if(pos, end, [](char c) { return c == '/' || c == ' ' || c == '\t'; });
}

bool ObjLineReader::consumeSlash()
{
    return pos < end && *pos++ == '/';
}

bool ObjLineReader::hasNonBlank() const
{
    return std::any_of(pos, end, [](char c) { return !isWhitespace(c); });
}
