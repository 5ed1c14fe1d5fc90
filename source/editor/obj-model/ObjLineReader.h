#pragma once

#include "FaceVertexRef.h"
#include "ObjMesh.h"

#include <vector>

// A cursor over one line of OBJ text (without its line break). It never reads outside the
// line and never fails: whatever it cannot read comes out as 0 (numbers) or -1 (indices).
class ObjLineReader
{
  public:
    ObjLineReader(const char* lineStart, const char* lineEnd) : pos(lineStart), end(lineEnd) {}

    void skipWhitespace();

    // True, with the keyword and the whitespace behind it consumed, when the line continues
    // with the keyword followed by whitespace or the end of the line.
    bool matchKeyword(const char* keyword);

    float readNumber();
    ObjMesh::Vector3 readVector3();
    ObjMesh::TextureCoordinate readTextureCoordinate();
    std::vector<FaceVertexRef> readFace();

    // The characters up to the next blank or tab (a group or object name).
    juce::String readToken();

  private:
    FaceVertexRef readReference();
    int32_t readIndex();
    void skipToTokenEnd();
    bool consumeSlash();
    bool hasNonBlank() const;

    const char* pos;
    const char* const end;
};
