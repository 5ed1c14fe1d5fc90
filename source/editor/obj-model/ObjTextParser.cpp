#include "ObjTextParser.h"

#include "ObjShapeBuilder.h"

void ObjTextParser::parseLine(ObjLineReader line)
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
void ObjTextParser::finishGroup()
{
    if (faces.empty())
        return;
    ObjShapeBuilder builder(source, groupName);
    for (const auto& face : faces)
        builder.addFace(face);
    shapes.add(builder.release());
    faces.clear();
}

void ObjTextParser::startGroup(const juce::String& name)
{
    finishGroup();
    groupName = name;
}
