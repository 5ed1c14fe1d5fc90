#include "ObjWriter.h"

#include <charconv>

std::string ObjWriter::write(const HeadMesh& mesh, const std::string& comment, const std::string& groupName)
{
    std::string out = "# " + comment + "\n";
    appendVectors(out, "v", mesh.positions);
    appendVectors(out, "vn", mesh.normals);
    out += "g " + groupName + "\n";
    for (const auto& triangle : mesh.triangles)
    {
        out += "f";
        for (int corner : triangle)
        {
            const auto number = std::to_string(corner + 1);
            out += " " + number + "//" + number;
        }
        out += " \n";
    }
    return out;
}

// Fixed six decimals, independent of the C locale.
void ObjWriter::appendNumber(std::string& out, double value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 6);
    std::string number(text, result.ptr);
    if (number == "-0.000000")
        number.erase(0, 1);
    out += number;
}

void ObjWriter::appendVectors(std::string& out, const char* keyword, const std::vector<Vec3>& vectors)
{
    for (const auto& v : vectors)
    {
        out += keyword;
        for (double c : {v.x, v.y, v.z})
        {
            out += ' ';
            appendNumber(out, c);
        }
        out += '\n';
    }
}
