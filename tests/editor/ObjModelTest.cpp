#include "ObjModel.h"
#include "ObjLineReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Vertex n of the fixtures sits at x = n, so a triangle can be written in file numbering.
const std::string fourVertices = "v 1 0 0\nv 2 0 0\nv 3 0 0\nv 4 0 0\n";

struct ShapeSummary
{
    std::string name;
    std::string triangles; // corners as file vertex numbers, "1 2 3 1 3 4"
    int vertices;          // distinct corners in the shape's mesh

    bool operator==(const ShapeSummary&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ShapeSummary& s)
{
    return out << "{\"" << s.name << "\", \"" << s.triangles << "\", " << s.vertices << "}";
}

std::vector<ShapeSummary> summarise(const std::string& text)
{
    ObjModel model;
    model.load(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
    std::vector<ShapeSummary> shapes;
    for (const auto* shape : model.shapes)
    {
        std::string corners;
        for (auto index : shape->mesh.indices)
        {
            EXPECT_LT(static_cast<int>(index), shape->mesh.vertices.size());
            if (static_cast<int>(index) >= shape->mesh.vertices.size())
                return {};
            if (!corners.empty())
                corners += ' ';
            corners += std::to_string(static_cast<int>(shape->mesh.vertices[static_cast<int>(index)].x));
        }
        shapes.push_back({shape->name.toStdString(), corners, shape->mesh.vertices.size()});
    }
    return shapes;
}

struct ModelCase
{
    const char* what;
    std::string text;
    std::vector<ShapeSummary> expected;
};

class ObjModelCases : public testing::TestWithParam<ModelCase>
{
};

TEST_P(ObjModelCases, GivesTheExpectedShapes)
{
    EXPECT_EQ(summarise(GetParam().text), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Statements, ObjModelCases,
    testing::Values(
        ModelCase{"vn adds a normal, not a vertex",
                  "v 1 0 0\nvn 0 0 1\nv 2 0 0\nv 3 0 0\nf 1 2 3\n",
                  {{"", "1 2 3", 3}}},
        ModelCase{
            "v1 matches no keyword", "v 1 0 0\nv1 9 0 0\nv 2 0 0\nv 3 0 0\nf 1 2 3\n", {{"", "1 2 3", 3}}},
        ModelCase{
            "a quad is fanned from its first corner", fourVertices + "f 1 2 3 4\n", {{"", "1 2 3 1 3 4", 4}}},
        ModelCase{"a pentagon is fanned too",
                  fourVertices + "v 5 0 0\nf 5 4 3 2 1\n",
                  {{"", "5 4 3 5 3 2 5 2 1", 5}}},
        ModelCase{"a face with two references adds nothing", fourVertices + "f 1 2\n", {{"", "", 0}}},
        ModelCase{"a trailing blank adds no reference", fourVertices + "f 1 2 3 \t \n", {{"", "1 2 3", 3}}},
        ModelCase{"corners shared by two faces are stored once",
                  fourVertices + "f 1 2 3\nf 1 3 4\n",
                  {{"", "1 2 3 1 3 4", 4}}},
        ModelCase{
            "statements may be indented", "  v 1 0 0\n\tv 2 0 0\nv 3 0 0\n \tf 1 2 3\n", {{"", "1 2 3", 3}}},
        ModelCase{"comments, materials and smoothing groups are ignored",
                  "# f 1 2 3\nmtllib a.mtl\n" + fourVertices + "usemtl skin\ns 1\nf 2 3 4\n",
                  {{"", "2 3 4", 3}}},
        ModelCase{"no faces, no shape", fourVertices + "g lonely\n", {}}, ModelCase{"empty text", "", {}}));

INSTANTIATE_TEST_SUITE_P(Groups, ObjModelCases,
                         testing::Values(ModelCase{"faces before any group form a shape without name",
                                                   fourVertices + "f 1 2 3\ng later\n",
                                                   {{"", "1 2 3", 3}}},
                                         ModelCase{"two group lines without faces between make no shape",
                                                   fourVertices + "g a\ng b\nf 1 2 3\n",
                                                   {{"b", "1 2 3", 3}}},
                                         ModelCase{"faces belong to the group line before them, not after",
                                                   fourVertices + "g a\nf 1 2 3\ng b\n",
                                                   {{"a", "1 2 3", 3}}},
                                         ModelCase{
                                             "each group gets its own corners, the vertex list is shared",
                                             fourVertices + "g a\nf 1 2 3\no b\nf 3 2 4\n",
                                             {{"a", "1 2 3", 3}, {"b", "3 2 4", 3}}},
                                         ModelCase{"vertices after a group line still count",
                                                   "g a\nv 1 0 0\nf 1 2 3\nv 2 0 0\nv 3 0 0\n",
                                                   {{"a", "1 2 3", 3}}},
                                         ModelCase{"the name is the first token",
                                                   fourVertices + "g \t head  left ear\nf 1 2 3\n",
                                                   {{"head", "1 2 3", 3}}},
                                         ModelCase{"a bare group line names nothing",
                                                   fourVertices + "g a\nf 1 2 3\ng\nf 2 3 4\n",
                                                   {{"a", "1 2 3", 3}, {"", "2 3 4", 3}}}));

INSTANTIATE_TEST_SUITE_P(
    LineEnds, ObjModelCases,
    testing::Values(ModelCase{"LF", "g a\nv 1 0 0\nv 2 0 0\nv 3 0 0\nf 1 2 3", {{"a", "1 2 3", 3}}},
                    ModelCase{"CR", "g a\rv 1 0 0\rv 2 0 0\rv 3 0 0\rf 1 2 3\r", {{"a", "1 2 3", 3}}},
                    ModelCase{
                        "CR LF", "g a\r\nv 1 0 0\r\nv 2 0 0\r\nv 3 0 0\r\nf 1 2 3\r\n", {{"a", "1 2 3", 3}}},
                    ModelCase{"mixed, with blank lines",
                              "g a\r\n\r\rv 1 0 0\n\nv 2 0 0\r\nv 3 0 0\rf 1 2 3",
                              {{"a", "1 2 3", 3}}}));

// A corner outside the vertex list drops its whole face; the other faces stay.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, ObjModelCases,
    testing::Values(
        ModelCase{"vertex number past the end", fourVertices + "f 1 2 5\nf 2 3 4\n", {{"", "2 3 4", 3}}},
        ModelCase{"vertex number 0", fourVertices + "f 0 1 2\nf 2 3 4\n", {{"", "2 3 4", 3}}},
        ModelCase{"negative vertex number", fourVertices + "f -1 2 3\nf 2 3 4\n", {{"", "2 3 4", 3}}},
        ModelCase{"missing vertex number", fourVertices + "f /1 2 3\nf 2 3 4\n", {{"", "2 3 4", 3}}},
        ModelCase{
            "huge vertex number", fourVertices + "f 1 2 99999999999999999999\nf 2 3 4\n", {{"", "2 3 4", 3}}},
        ModelCase{
            "a bad corner late in a polygon drops it all", fourVertices + "f 1 2 3 4 7\n", {{"", "", 0}}},
        ModelCase{"no vertices at all", "f 1 2 3\n", {{"", "", 0}}}));

TEST(ObjModel, LoadReplacesTheShapesOfAnEarlierText)
{
    ObjModel model;
    model.load(juce::String(fourVertices + "g a\nf 1 2 3\ng b\nf 1 2 3\n"));
    ASSERT_EQ(model.shapes.size(), 2);
    model.load(juce::String(fourVertices + "g c\nf 1 2 3\n"));
    ASSERT_EQ(model.shapes.size(), 1);
    EXPECT_EQ(model.shapes[0]->name, "c");
    EXPECT_EQ(model.shapes[0]->mesh.vertices.size(), 3);
}

TEST(ObjModel, EachCornerCarriesItsOwnNormalAndTextureCoordinate)
{
    ObjModel model;
    model.load(fourVertices +
               "vn 10 0 0\nvn 20 0 0\nvt 0.25 0.5\nvt 0.75 1\nf 1/1/1 2/2/2 3/1/2\nf 1/1/2 3/1/2 4/2/1\n");
    ASSERT_EQ(model.shapes.size(), 1);
    const auto& mesh = model.shapes[0]->mesh;

    // 1/1/1 and 1/1/2 differ in their normal, so vertex 1 is stored twice; 3/1/2 is shared.
    ASSERT_EQ(mesh.vertices.size(), 5);
    ASSERT_EQ(mesh.normals.size(), 5);
    ASSERT_EQ(mesh.textureCoordinates.size(), 5);
    const float expectedX[] = {1, 2, 3, 1, 4};
    const float expectedNormalX[] = {10, 20, 20, 20, 10};
    const float expectedU[] = {0.25f, 0.75f, 0.25f, 0.25f, 0.75f};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(mesh.vertices[i].x, expectedX[i]) << i;
        EXPECT_EQ(mesh.normals[i].x, expectedNormalX[i]) << i;
        EXPECT_EQ(mesh.textureCoordinates[i].u, expectedU[i]) << i;
    }
    EXPECT_EQ(mesh.textureCoordinates[1].v, 1.0f); // texture coordinates are taken as written
    EXPECT_EQ(std::vector<juce::uint32>(mesh.indices.begin(), mesh.indices.end()),
              (std::vector<juce::uint32>{0, 1, 2, 3, 2, 4}));
}

TEST(ObjModel, OutOfRangeNormalsAndTextureCoordinatesAreLeftOutButKeepTheVertex)
{
    ObjModel model;
    model.load(fourVertices + "vn 0 0 1\nvt 0 0\nf 1/1/1 2/5/1 3/1/7\n");
    ASSERT_EQ(model.shapes.size(), 1);
    const auto& mesh = model.shapes[0]->mesh;
    EXPECT_EQ(mesh.vertices.size(), 3);
    EXPECT_EQ(mesh.indices.size(), 3);
    EXPECT_EQ(mesh.normals.size(), 2);
    EXPECT_EQ(mesh.textureCoordinates.size(), 2);
}

// ---- numbers and references, read from one line ----

} // namespace

// Outside the anonymous namespace so that GoogleTest finds it for failure messages.
void PrintTo(const FaceVertexRef& ref, std::ostream* out)
{
    *out << "(" << ref.vertex << ", " << ref.textureCoordinate << ", " << ref.normal << ")";
}

namespace
{
struct NumberCase
{
    const char* line;
    float x, y, z;
};

class ObjNumbers : public testing::TestWithParam<NumberCase>
{
};

bool sameFloat(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

TEST_P(ObjNumbers, ReadAsFloats)
{
    const auto& c = GetParam();
    ObjLineReader line(c.line, c.line + std::strlen(c.line));
    const auto v = line.readVector3();
    EXPECT_TRUE(sameFloat(v.x, c.x)) << c.line << ": x = " << v.x;
    EXPECT_TRUE(sameFloat(v.y, c.y)) << c.line << ": y = " << v.y;
    EXPECT_TRUE(sameFloat(v.z, c.z)) << c.line << ": z = " << v.z;
}

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Forms, ObjNumbers,
    testing::Values(
        NumberCase{"1.5 -2e-1 +3", 1.5f, -0.2f, 3.0f}, NumberCase{".5 5. -.25E+1", 0.5f, 5.0f, -2.5f},
        NumberCase{"  \t0.1\t 0.2   0.3  ", 0.1f, 0.2f, 0.3f},
        NumberCase{"0.1000000000000000055511151231257827", 0.1f, 0.0f, 0.0f},
        NumberCase{"inf -INF Infinity", inf, -inf, inf}, NumberCase{"nan -nan NaN", nan, nan, nan},
        NumberCase{"1e39 -1e39 1e-50", inf, -inf, 0.0f}, NumberCase{"1e999 -1e999 -1e-999", inf, -inf, -0.0f},
        NumberCase{"3.40282356e38 3.40282357e38 1e-45", 3.4028235e38f, inf, 1e-45f},
        NumberCase{"", 0.0f, 0.0f, 0.0f}, NumberCase{"7", 7.0f, 0.0f, 0.0f},
        NumberCase{"7 8", 7.0f, 8.0f, 0.0f}, NumberCase{"x 1 2", 0.0f, 0.0f, 0.0f},
        NumberCase{"+-1 2 3", 0.0f, 0.0f, 0.0f}, NumberCase{"1,5 2 3", 1.0f, 0.0f, 0.0f},
        NumberCase{"0x10 1 1", 0.0f, 0.0f, 0.0f}));

TEST(ObjLineReader, ReadsTheFourReferenceForms)
{
    const std::string face = "7 7/3 7//5 7/3/5";
    ObjLineReader line(face.data(), face.data() + face.size());
    const std::vector<FaceVertexRef> expected{{6, -1, -1}, {6, 2, -1}, {6, -1, 4}, {6, 2, 4}};
    EXPECT_EQ(line.readFace(), expected);
}

TEST(ObjLineReader, ReadsMalformedReferencesWithoutLosingItsPlace)
{
    struct Case
    {
        const char* face;
        std::vector<FaceVertexRef> expected;
    };
    const Case cases[] = {
        {"", {}},
        {" \t ", {}},
        {"1 2 3 ", {{0, -1, -1}, {1, -1, -1}, {2, -1, -1}}},
        {"7/", {{6, -1, -1}}},
        {"7//", {{6, -1, -1}}},
        {"/5 8", {{-1, 4, -1}, {7, -1, -1}}},
        {"7/3/5/9 8", {{6, 2, 4}, {-1, 8, -1}, {7, -1, -1}}}, // a fourth number starts a new reference
        {"-3 +4", {{-4, -1, -1}, {3, -1, -1}}},
        {"x7 7x/2", {{-1, -1, -1}, {6, 1, -1}}},
        {"7 / 5", {{6, -1, -1}, {-1, -1, -1}, {4, -1, -1}}},
        {"99999999999999999999", {{2147483647, -1, -1}}},
        {"-99999999999999999999", {{-2147483647 - 1, -1, -1}}},
    };
    for (const auto& c : cases)
    {
        ObjLineReader line(c.face, c.face + std::strlen(c.face));
        EXPECT_EQ(line.readFace(), c.expected) << '"' << c.face << '"';
    }
}

TEST(ObjLineReader, MatchesAKeywordOnlyAsAWholeWord)
{
    struct Case
    {
        const char* line;
        const char* keyword;
        bool matches;
    };
    const Case cases[] = {{"v 1", "v", true},   {"v", "v", true},     {"v\t1", "v", true},
                          {"vn 1", "v", false}, {"v1 2", "v", false}, {"vn 1", "vn", true},
                          {"g", "g", true},     {"gx", "g", false},   {"", "v", false}};
    for (const auto& c : cases)
    {
        ObjLineReader line(c.line, c.line + std::strlen(c.line));
        EXPECT_EQ(line.matchKeyword(c.keyword), c.matches) << c.line << " / " << c.keyword;
    }
}
} // namespace
