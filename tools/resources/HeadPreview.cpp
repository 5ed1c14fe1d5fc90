/*
 * Renders a loaded head mesh to an image in software, in two independent ways. The point view
 * sends each vertex through a rotation, a shift away from the camera and a perspective divide,
 * then blackens the pixel it lands on. The solid view projects triangles without perspective and
 * fills them against a depth buffer that lives for one call. Both walk the shapes of a model held
 * by reference, so that model must outlive the preview, and neither changes it.
 */
#include "HeadPreview.h"

#include "Vec3.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// A point relative to a camera at the origin that looks along -z, so the distance in front of the
// camera is -z.
struct Eye
{
    float x, y, z;
};

Eye rotate(const ObjMesh::Vector3& p, HeadPreview::Angles a)
{
    // The parameters are fractions of a full turn measured from 0.5: 0.75 gives a quarter turn,
    // while 0 and 1 both give a half turn and so the same pose.
    const float twoPi = 6.2831855f;
    const float ax = twoPi * (a.pitch - 0.5f), ay = twoPi * (a.yaw - 0.5f), az = twoPi * (a.roll - 0.5f);
    const float cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay), cz = std::cos(az),
                sz = std::sin(az);
    // Column-major elements as the head view uploads them.
    const float m[12] = {cy * cz + sx * sy * sz,
                         cx * sz,
                         cy * sx * sz - cz * sy,
                         0.0f,
                         cz * sx * sy - cy * sz,
                         cx * cz,
                         cy * cz * sx + sy * sz,
                         0.0f,
                         cx * sy,
                         -sx,
                         cx * cy,
                         0.0f};
    // With this element order the roll acts on the point first, then pitch, then yaw; swapping
    // factors changes poses that combine angles. The final -10 moves the model's origin ten units
    // in front of the camera.
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z, m[1] * p.x + m[5] * p.y + m[9] * p.z,
            m[2] * p.x + m[6] * p.y + m[10] * p.z - 10.0f};
}
} // namespace

juce::Image HeadPreview::points(const juce::Image& backdrop, Angles angles) const
{
    // A juce::Image shares its pixels when copied, so a real copy is needed to keep the caller's
    // backdrop unpainted.
    auto image = backdrop.createCopy();
    const float focal = 4.0f * 5.1f; // near / half-width of the frustum at the near plane
    const float size = static_cast<float>(image.getWidth());
    for (const auto* shape : model.shapes)
    {
        for (const auto& vertex : shape->mesh.vertices)
        {
            const Eye e = rotate(vertex, angles);
            const float depth = -e.z;
            // The origin sits at depth 10, the far limit, so this keeps the half of the model
            // turned towards the camera. It also keeps the divisions below away from zero.
            if (depth < 4.0f || depth > 10.0f)
                continue;
            // Maps -1..1 across the frustum to 0..size. In a 250 pixel picture, x = 0.1 at depth
            // 10 gives 20.4 * 0.1 / 10 = 0.204, then 1.204 * 125 = 150.5, so column 150. The
            // vertical formula subtracts because rows count downwards, and it uses the width too,
            // so the backdrop is taken to be square.
            const int px = static_cast<int>(std::floor((focal * e.x / depth + 1.0f) * 0.5f * size));
            const int py = static_cast<int>(std::floor((1.0f - focal * e.y / depth) * 0.5f * size));
            if (image.getBounds().contains(px, py))
                image.setPixelAt(px, py, juce::Colours::black);
        }
    }
    return image;
}

juce::Image HeadPreview::shaded(float yawDegrees, int size) const
{
    juce::Image image(juce::Image::ARGB, size, size, true);
    // Larger depth values are nearer, so the buffer starts far behind anything the model can
    // reach.
    std::vector<double> depth(static_cast<size_t>(size * size), -1e9);
    const double angle = yawDegrees * juce::MathConstants<double>::pi / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    const double half = size * 0.5, scale = size * 1.2;
    // Screen x to the right, y downwards, z towards the viewer; yaw 0 looks at the face.
    const auto view = [&](const ObjMesh::Vector3& p)
    {
        // Turns the model about its vertical axis. At yaw 90 this gives x = p.z and z = -p.x, so
        // the +x side is nearest and the face, at negative z, points right.
        const double x = c * p.x + s * p.z, z = -s * p.x + c * p.z;
        return Vec3{half - x * scale, size * 0.53 - p.y * scale, -z * scale};
    };
    const Vec3 light = Vec3{-0.4, -0.5, 0.75}.normalised();

    for (const auto* shape : model.shapes)
    {
        const auto& mesh = shape->mesh;
        for (int t = 0; t + 2 < mesh.indices.size(); t += 3)
        {
            const Vec3 a = view(mesh.vertices[static_cast<int>(mesh.indices[t])]);
            const Vec3 b = view(mesh.vertices[static_cast<int>(mesh.indices[t + 1])]);
            const Vec3 d = view(mesh.vertices[static_cast<int>(mesh.indices[t + 2])]);
            // Twice the signed area on screen. Rows count downwards, so a triangle that runs
            // counter-clockwise to the eye comes out negative; the others face away or are
            // edge-on. Skipping zero here also protects the divisions by the area below.
            const double area = (b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x);
            if (area >= 0.0)
                continue;
            // The view's axes are mirrored compared with the model's, which makes the cross
            // product point into the solid; the factor -1 turns it back towards the viewer.
            const Vec3 normal = (b - a).cross(d - a).normalised() * -1.0;
            const double lit = 0.2 + 0.8 * std::max(0.0, normal.dot(light));
            const auto colour = juce::Colour(0xffd9c2a8).withMultipliedBrightness(static_cast<float>(lit));
            const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, d.x}))));
            const int x1 = std::min(size - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, d.x}))));
            const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, d.y}))));
            const int y1 = std::min(size - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, d.y}))));
            for (int y = y0; y <= y1; ++y)
            {
                for (int x = x0; x <= x1; ++x)
                {
                    const double px = x + 0.5, py = y + 0.5;
                    // Weights of the corners a, b and d at the pixel's centre. Dividing by the
                    // negative area makes them positive inside the triangle, and they add up to 1,
                    // so a negative one means the pixel lies outside.
                    const double w0 = ((b.x - px) * (d.y - py) - (b.y - py) * (d.x - px)) / area;
                    const double w1 = ((d.x - px) * (a.y - py) - (d.y - py) * (a.x - px)) / area;
                    const double w2 = 1.0 - w0 - w1;
                    if (w0 < 0.0 || w1 < 0.0 || w2 < 0.0)
                        continue;
                    const double z = w0 * a.z + w1 * b.z + w2 * d.z;
                    auto& nearest = depth[static_cast<size_t>(y * size + x)];
                    // Pixels on a shared edge pass the test for both triangles; with a strict
                    // comparison the first one drawn keeps a tie.
                    if (z > nearest)
                    {
                        nearest = z;
                        image.setPixelAt(x, y, colour);
                    }
                }
            }
        }
    }
    return image;
}
