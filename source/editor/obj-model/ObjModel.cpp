/*
 * Cuts an OBJ text into lines and feeds them in order to one parser, which appends finished groups
 * to the shapes.
 */
#include "ObjModel.h"

#include "ObjTextParser.h"

#include <algorithm>

namespace
{
bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}
} // namespace

void ObjModel::load(const juce::String& text)
{
    shapes.clear();
    ObjTextParser parser(shapes);

    const char* lineStart = text.toRawUTF8();
    const char* const textEnd = lineStart + text.getNumBytesAsUTF8();
    while (lineStart < textEnd)
    {
        const char* const lineEnd = std::find_if(lineStart, textEnd, isLineBreak);
        parser.parseLine(ObjLineReader(lineStart, lineEnd));
        if (lineEnd == textEnd)
            break;
        // "\r\n" is skipped as one break, a lone '\r' or '\n' as one character.
        const bool isCrLf = lineEnd[0] == '\r' && lineEnd + 1 < textEnd && lineEnd[1] == '\n';
        lineStart = lineEnd + (isCrLf ? 2 : 1);
    }
    // The last group has no statement after it to close it.
    parser.finishGroup();
}
