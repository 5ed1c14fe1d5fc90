#pragma once

#include <optional>

// A listener's head orientation as a unit quaternion in the engine's frame: X to the front,
// Y to the left, Z up, positive angles by the right-hand rule. Its Euler angles are taken in
// the order yaw (about Z), then pitch (about the turned Y), then roll (about the turned X), so
// yaw is positive to the left, pitch positive nose down and roll positive with the left ear up.
//
// The sound field must turn by the inverse of the head: that is exactly the engine's matrix
// for the yaw, pitch and roll angles negated, which is how parameterValues() maps them.
class HeadRotation
{
public:
    struct Angles
    {
        double yaw = 0.0;   // degrees
        double pitch = 0.0; // degrees
        double roll = 0.0;  // degrees
    };

    // Normalised Yaw, Pitch and Roll parameter values (0..1, 0.5 straight ahead).
    struct ParameterValues
    {
        float yaw = 0.5f;
        float pitch = 0.5f;
        float roll = 0.5f;
    };

    HeadRotation() = default;

    // Nothing for a zero, near-zero or non-finite quaternion; a usable one is normalised.
    static std::optional<HeadRotation> fromQuaternion(double w, double x, double y, double z);
    static HeadRotation fromAngles(const Angles& degrees);

    Angles toAngles() const;
    ParameterValues parameterValues() const;

    HeadRotation inverse() const;
    HeadRotation operator*(const HeadRotation& other) const;

    double w = 1.0, x = 0.0, y = 0.0, z = 0.0;

private:
    HeadRotation(double w_, double x_, double y_, double z_) : w(w_), x(x_), y(y_), z(z_) {}
};
