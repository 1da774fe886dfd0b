#include "platform/core/Math.h"

namespace th {

Quat Quat::axisAngle(Vec3 axis, float degrees) {
    Vec3 n = axis.normalized();
    float h = degrees * kDegToRad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quat Quat::euler(float xDeg, float yDeg, float zDeg) {
    // Rotation applied z first, then x, then y: q = qy * qx * qz.
    Quat qx = axisAngle({1, 0, 0}, xDeg);
    Quat qy = axisAngle({0, 1, 0}, yDeg);
    Quat qz = axisAngle({0, 0, 1}, zDeg);
    return (qy * qx * qz).normalized();
}

Quat Quat::normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l < 1e-8f) return {};
    return {x / l, y / l, z / l, w / l};
}

static float wrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 360.0f - 1e-4f) d = 0.0f;
    return d;
}

Vec3 Quat::eulerAngles() const {
    // Inverse of euler() for q = qy * qx * qz (the rotation matrix R = Ry Rx Rz).
    float sinX = 2.0f * (w * x - y * z);
    sinX = std::clamp(sinX, -1.0f, 1.0f);
    float ex, ey, ez;
    if (std::fabs(sinX) > 0.9999f) {
        // Gimbal lock: fold z into y.
        ex = std::asin(sinX);
        ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
        ez = 0.0f;
    } else {
        ex = std::asin(sinX);
        ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
        ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
    }
    return {wrapDegrees(ex * kRadToDeg), wrapDegrees(ey * kRadToDeg), wrapDegrees(ez * kRadToDeg)};
}

}  // namespace th
