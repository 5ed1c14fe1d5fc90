#include "HeadRotation.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double degreesPerRadian = 180.0 / pi;
// Below this length four numbers carry no direction worth following.
constexpr double minimumQuaternionLength = 1.0e-6;
// Closer to straight up or down than this, yaw and roll turn about the same axis; roll is
// then taken as 0 and the whole turn given to yaw.
constexpr double gimbalLockSine = 1.0 - 1.0e-12;

float parameterFromDegrees(double degrees)
{
    return static_cast<float>(std::clamp(0.5 + degrees / 360.0, 0.0, 1.0));
}
} // namespace

std::optional<HeadRotation> HeadRotation::fromQuaternion(double w, double x, double y, double z)
{
    if (!std::isfinite(w) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return std::nullopt;
    // Scaled first, so that components near the largest float cannot overflow the sum.
    const double scale = std::max({std::fabs(w), std::fabs(x), std::fabs(y), std::fabs(z)});
    if (!(scale > 0.0))
        return std::nullopt;
    const double sw = w / scale, sx = x / scale, sy = y / scale, sz = z / scale;
    const double length = std::sqrt(sw * sw + sx * sx + sy * sy + sz * sz);
    if (length * scale < minimumQuaternionLength)
        return std::nullopt;
    return HeadRotation(sw / length, sx / length, sy / length, sz / length);
}

HeadRotation HeadRotation::fromAngles(const Angles& degrees)
{
    const double hy = 0.5 * degrees.yaw / degreesPerRadian;
    const double hp = 0.5 * degrees.pitch / degreesPerRadian;
    const double hr = 0.5 * degrees.roll / degreesPerRadian;
    const HeadRotation yaw(std::cos(hy), 0.0, 0.0, std::sin(hy));
    const HeadRotation pitch(std::cos(hp), 0.0, std::sin(hp), 0.0);
    const HeadRotation roll(std::cos(hr), std::sin(hr), 0.0, 0.0);
    return yaw * pitch * roll;
}

HeadRotation::Angles HeadRotation::toAngles() const
{
    const double sinPitch = std::clamp(2.0 * (w * y - z * x), -1.0, 1.0);
    Angles angles;
    angles.pitch = std::asin(sinPitch) * degreesPerRadian;
    if (std::fabs(sinPitch) >= gimbalLockSine)
    {
        // With roll 0 the turned Y axis is (-sin yaw, cos yaw, 0).
        angles.yaw = std::atan2(-2.0 * (x * y - w * z), 1.0 - 2.0 * (x * x + z * z)) * degreesPerRadian;
        angles.roll = 0.0;
        return angles;
    }
    angles.yaw = std::atan2(2.0 * (w * z + x * y), 1.0 - 2.0 * (y * y + z * z)) * degreesPerRadian;
    angles.roll = std::atan2(2.0 * (w * x + y * z), 1.0 - 2.0 * (x * x + y * y)) * degreesPerRadian;
    return angles;
}

// The engine turns the field by roll(g) x pitch(b) x yaw(a) with a = (0.5 - Yaw) turns and
// b, g = (Pitch, Roll - 0.5) turns; the field must turn by the inverse of the head, whose
// matrix is exactly that product for a, b, g = -yaw, -pitch, -roll.
HeadRotation::ParameterValues HeadRotation::parameterValues() const
{
    const auto angles = toAngles();
    return {parameterFromDegrees(angles.yaw), parameterFromDegrees(-angles.pitch), parameterFromDegrees(-angles.roll)};
}

HeadRotation HeadRotation::inverse() const
{
    return HeadRotation(w, -x, -y, -z);
}

HeadRotation HeadRotation::operator*(const HeadRotation& o) const
{
    return HeadRotation(w * o.w - x * o.x - y * o.y - z * o.z, w * o.x + x * o.w + y * o.z - z * o.y,
                        w * o.y - x * o.z + y * o.w + z * o.x, w * o.z + x * o.y - y * o.x + z * o.w);
}
