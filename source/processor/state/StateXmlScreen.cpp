#include "StateXmlScreen.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
// White space and name characters as JUCE's parser reads them (names restricted to ASCII).
bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == ':' || c == '.';
}

int digitValue(char c, bool hexadecimal)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (!hexadecimal)
        return -1;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Any Unicode scalar value but NUL, which would end JUCE's text early. Saved paths may hold
// control characters, which JUCE writes as character references.
bool isReferableCodePoint(std::uint64_t value)
{
    return value >= 1 && value <= 0x10ffff && !(value >= 0xd800 && value <= 0xdfff);
}
} // namespace

bool StateXmlScreen::accepts(const char* text, std::size_t length)
{
    if (text == nullptr || length > maxTextBytes)
        return false;
    return StateXmlScreen(text, length).readDocument();
}

StateXmlScreen::StateXmlScreen(const char* text, std::size_t length) : position(text), end(text + length) {}

bool StateXmlScreen::readDocument()
{
    while (!atEnd())
    {
        if (*position == '<')
        {
            if (!readMarkup())
                return false;
        }
        else if (*position == '&')
        {
            if (!readReference())
                return false;
        }
        else
        {
            ++position;
        }
    }
    return depth == 0;
}

bool StateXmlScreen::readMarkup()
{
    if (startsWith("<!--"))
    {
        position += 4;
        return skipPast("-->");
    }
    if (startsWith("<![CDATA["))
    {
        position += 9;
        return skipPast("]]>");
    }
    if (startsWith("<?"))
    {
        position += 2;
        return skipPast("?>");
    }
    if (startsWith("</"))
        return readClosingTag();
    // Whatever else starts with "<!" (a document type declaration above all) has no name and
    // is refused here.
    return readOpeningTag();
}

bool StateXmlScreen::readOpeningTag()
{
    ++position;
    if (!readName())
        return false;
    for (;;)
    {
        skipSpace();
        if (startsWith("/>"))
        {
            position += 2;
            return true;
        }
        if (startsWith(">"))
        {
            ++position;
            return ++depth <= maxDepth;
        }
        if (!readAttribute())
            return false;
    }
}

bool StateXmlScreen::readClosingTag()
{
    position += 2;
    if (!readName())
        return false;
    skipSpace();
    if (!startsWith(">") || depth == 0)
        return false;
    ++position;
    --depth;
    return true;
}

// JUCE takes an attribute whose value is not quoted as the end of its element, and reads on
// from there as content; such tags are refused rather than followed.
bool StateXmlScreen::readAttribute()
{
    if (!readName())
        return false;
    skipSpace();
    if (!startsWith("="))
        return false;
    ++position;
    skipSpace();
    if (atEnd() || (*position != '"' && *position != '\''))
        return false;
    const char quote = *position++;
    while (!atEnd() && *position != quote)
    {
        if (*position == '&')
        {
            if (!readReference())
                return false;
        }
        else
        {
            ++position;
        }
    }
    if (atEnd())
        return false;
    ++position;
    return true;
}

// The five predefined entities and numeric character references. JUCE takes any other
// "&name;" as a reference to a declared entity and, when it knows none, parses the name
// itself as markup, which would bypass the depth count.
bool StateXmlScreen::readReference()
{
    ++position;
    for (const char* entity : {"amp;", "quot;", "apos;", "lt;", "gt;"})
    {
        const auto length = std::strlen(entity);
        if (static_cast<std::size_t>(end - position) >= length &&
            std::equal(entity, entity + length, position, [](char a, char b) { return a == lowerAscii(b); }))
        {
            position += length;
            return true;
        }
    }
    if (!startsWith("#"))
        return false;
    ++position;
    const bool hexadecimal = startsWith("x") || startsWith("X");
    if (hexadecimal)
        ++position;
    // JUCE reads at most eight hexadecimal or twelve decimal digits.
    const int maxDigits = hexadecimal ? 8 : 12;
    std::uint64_t value = 0;
    int digits = 0;
    for (; !atEnd() && *position != ';'; ++position)
    {
        const int digit = digitValue(*position, hexadecimal);
        if (digit < 0 || ++digits > maxDigits)
            return false;
        value = value * (hexadecimal ? 16 : 10) + static_cast<std::uint64_t>(digit);
    }
    if (atEnd() || digits == 0)
        return false;
    ++position;
    return isReferableCodePoint(value);
}

bool StateXmlScreen::readName()
{
    const char* start = position;
    while (!atEnd() && isNameChar(*position))
        ++position;
    return position != start;
}

bool StateXmlScreen::skipPast(const char* terminator)
{
    const auto length = std::strlen(terminator);
    const char* found = std::search(position, end, terminator, terminator + length);
    if (found == end)
        return false;
    position = found + length;
    return true;
}

void StateXmlScreen::skipSpace()
{
    while (!atEnd() && isSpace(*position))
        ++position;
}

bool StateXmlScreen::startsWith(const char* literal) const
{
    const auto length = std::strlen(literal);
    return static_cast<std::size_t>(end - position) >= length && std::memcmp(position, literal, length) == 0;
}

bool StateXmlScreen::atEnd() const
{
    return position == end;
}
