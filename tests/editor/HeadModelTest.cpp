// The embedded head model, read with the OBJ reader as the head view reads it.
//
// The model (drawn by tools/resources) has 2562 vertices with as many normals and 5120
// triangles in one group "mmGroup0". Its bounding box is x -0.27655 .. 0.27655,
// y -0.33675 .. 0.40617, z -0.31918 .. 0.30214; it is upright along +y, symmetric about
// x = 0, and faces -z with the nose tip at (0, -0.0348, -0.3192).
#include "BinaryData.h"
#include "ObjModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace
{
juce::String headText()
{
    return juce::String::fromUTF8(BinaryData::Head_obj, BinaryData::Head_objSize);
}

int countLinesStartingWith(const juce::StringArray& lines, const juce::String& start)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const juce::String& l) { return l.startsWith(start); }));
}

class HeadModel : public testing::Test
{
  protected:
    void SetUp() override
    {
        model.load(headText());
        ASSERT_EQ(model.shapes.size(), 1);
    }

    const ObjMesh& mesh() const { return model.shapes[0]->mesh; }

    ObjModel model;
};
} // namespace

TEST(HeadModelText, HasOneCommentOneGroupAndVertexNormalFacesEndingWithABlank)
{
    juce::StringArray lines;
    lines.addLines(headText());
    lines.removeEmptyStrings();
    EXPECT_EQ(countLinesStartingWith(lines, "#"), 1);
    EXPECT_TRUE(lines[0].startsWith("#"));
    EXPECT_EQ(lines.indexOf("g mmGroup0"), lines.size() - countLinesStartingWith(lines, "f ") - 1)
        << "one group line, just before the faces";
    EXPECT_EQ(countLinesStartingWith(lines, "g"), 1);
    EXPECT_EQ(countLinesStartingWith(lines, "vt"), 0);

    const int vertices = countLinesStartingWith(lines, "v ");
    EXPECT_EQ(countLinesStartingWith(lines, "vn "), vertices);
    for (const auto& line : lines)
    {
        if (!line.startsWith("f "))
            continue;
        ASSERT_TRUE(line.endsWith(" ")) << line;
        juce::StringArray corners;
        corners.addTokens(line.substring(2).trimEnd(), " ", "");
        ASSERT_EQ(corners.size(), 3) << line;
        for (const auto& corner : corners)
        {
            const auto number = corner.upToFirstOccurrenceOf("//", false, false);
            ASSERT_EQ(corner, number + "//" + number) << line;
            ASSERT_GE(number.getIntValue(), 1);
            ASSERT_LE(number.getIntValue(), vertices);
        }
    }
}

TEST_F(HeadModel, ParsesIntoOneShapeWithEveryVertexItsNormalAndEveryTriangle)
{
    juce::StringArray lines;
    lines.addLines(headText());
    EXPECT_EQ(model.shapes[0]->name, "mmGroup0");
    EXPECT_EQ(mesh().vertices.size(), countLinesStartingWith(lines, "v "));
    EXPECT_EQ(mesh().normals.size(), mesh().vertices.size());
    EXPECT_EQ(mesh().indices.size(), 3 * countLinesStartingWith(lines, "f "));
    EXPECT_EQ(mesh().vertices.size(), 2562);
    EXPECT_EQ(mesh().indices.size(), 3 * 5120);
    for (auto index : mesh().indices)
        ASSERT_LT(static_cast<int>(index), mesh().vertices.size());
}

TEST_F(HeadModel, FillsItsDocumentedBoundingBoxUprightAndFacingMinusZ)
{
    const auto& v = mesh().vertices;
    const auto [minX, maxX] =
        std::minmax_element(v.begin(), v.end(), [](auto& a, auto& b) { return a.x < b.x; });
    const auto [minY, maxY] =
        std::minmax_element(v.begin(), v.end(), [](auto& a, auto& b) { return a.y < b.y; });
    const auto [minZ, maxZ] =
        std::minmax_element(v.begin(), v.end(), [](auto& a, auto& b) { return a.z < b.z; });
    EXPECT_NEAR(minX->x, -0.27655f, 1e-5f);
    EXPECT_NEAR(maxX->x, 0.27655f, 1e-5f);
    EXPECT_NEAR(minY->y, -0.33675f, 1e-5f);
    EXPECT_NEAR(maxY->y, 0.40617f, 1e-5f);
    EXPECT_NEAR(minZ->z, -0.31918f, 1e-5f);
    EXPECT_NEAR(maxZ->z, 0.30214f, 1e-5f);

    // The most forward point is the nose tip, on the middle plane at about the ears' height.
    EXPECT_EQ(minZ->x, 0.0f);
    EXPECT_NEAR(minZ->y, -0.0348f, 1e-3f);
    // The crown is near the top of the vertical axis, not in front or behind.
    EXPECT_LT(std::abs(maxY->z), 0.05f);
    EXPECT_LT(std::abs(maxY->x), 0.05f);
}

TEST_F(HeadModel, IsTheMirrorImageOfItselfAcrossXZero)
{
    std::set<std::tuple<float, float, float>> points;
    for (const auto& p : mesh().vertices)
        points.emplace(p.x, p.y, p.z);
    for (const auto& p : mesh().vertices)
        ASSERT_EQ(points.count({p.x == 0.0f ? 0.0f : -p.x, p.y, p.z}), 1u) << p.x << " " << p.y << " " << p.z;
}

TEST_F(HeadModel, NormalsAreUnitLengthPointOutwardsAndAgreeWithTheWinding)
{
    const auto& m = mesh();
    for (const auto& n : m.normals)
        ASSERT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0f, 1e-4f);

    for (int t = 0; t < m.indices.size(); t += 3)
    {
        const auto& a = m.vertices[static_cast<int>(m.indices[t])];
        const auto& b = m.vertices[static_cast<int>(m.indices[t + 1])];
        const auto& c = m.vertices[static_cast<int>(m.indices[t + 2])];
        const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const float wx = c.x - a.x, wy = c.y - a.y, wz = c.z - a.z;
        const float fx = uy * wz - uz * wy, fy = uz * wx - ux * wz, fz = ux * wy - uy * wx;
        float dot = 0.0f;
        for (int corner = 0; corner < 3; ++corner)
        {
            const auto& n = m.normals[static_cast<int>(m.indices[t + corner])];
            dot += fx * n.x + fy * n.y + fz * n.z;
        }
        ASSERT_GT(dot, 0.0f) << "triangle " << t / 3 << " turns against its normals";
    }
    // Outwards: on the top of the head the normals point up, at the nose forwards (-z).
    const auto& v = m.vertices;
    const auto top =
        std::max_element(v.begin(), v.end(), [](auto& p, auto& q) { return p.y < q.y; }) - v.begin();
    const auto nose =
        std::min_element(v.begin(), v.end(), [](auto& p, auto& q) { return p.z < q.z; }) - v.begin();
    EXPECT_GT(m.normals[static_cast<int>(top)].y, 0.9f);
    EXPECT_LT(m.normals[static_cast<int>(nose)].z, -0.7f);
}
