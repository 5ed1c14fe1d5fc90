#include "ObjModel.h"

#include "ObjLineReader.h"
#include "ObjShapeBuilder.h"

#include <algorithm>

namespace
{
using Face = std::vector<FaceVertexRef>;

bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

// What one pass over the text keeps: the vertex lists shared by the whole file and the
// faces gathered since the last group statement.
class ObjTextParser
{
  public:
    explicit ObjTextParser(juce::OwnedArray<ObjShape>& shapesToFill) : shapes(shapesToFill) {}

    void parseLine(ObjLineReader line)
    {
        line.skipWhitespace();
        if (line.matchKeyword("v"))
            source.vertices.add(line.readVector3());
        else if (line.matchKeyword("vn"))
            source.normals.add(line.readVector3());
        else if (line.matchKeyword("vt"))
            source.textureCoordinates.add(line.readTextureCoordinate());
        else if (line.matchKeyword("f"))
            faces.push_back(line.readFace());
        else if (line.matchKeyword("usemtl") || line.matchKeyword("mtllib"))
            return; // materials are not drawn; no material file is read
        else if (line.matchKeyword("g") || line.matchKeyword("o"))
            startGroup(line.readToken());
    }

    // Faces written before a group statement belong to the group that was current then.
    void finishGroup()
    {
        if (faces.empty())
            return;
        ObjShapeBuilder builder(source, groupName);
        for (const auto& face : faces)
            builder.addFace(face);
        shapes.add(builder.release());
        faces.clear();
    }

  private:
    void startGroup(const juce::String& name)
    {
        finishGroup();
        groupName = name;
    }

    juce::OwnedArray<ObjShape>& shapes;
    ObjMesh source;
    std::vector<Face> faces;
    juce::String groupName;
};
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
        const bool isCrLf = lineEnd[0] == '\r' && lineEnd + 1 < textEnd && lineEnd[1] == '\n';
        lineStart = lineEnd + (isCrLf ? 2 : 1);
    }
    parser.finishGroup();
}
