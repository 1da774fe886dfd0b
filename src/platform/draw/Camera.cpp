/*
 * Picks the camera that draws the world and converts points between world, screen and viewport
 * space. World conversions share one scale, pixelsPerUnit, worked out again on each call from the
 * screen size and halfHeight. Cameras join a shared instance list on construction and leave it on
 * destruction; main searches that list.
 */
#include "platform/draw/Camera.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/draw/InstanceList.h"
#include "platform/draw/Screen.h"

namespace th {

// Serials start at 1 and rise with each call, so the smaller of two belongs to the earlier object.
std::uint64_t nextInstanceSerial() {
    static std::uint64_t next = 0;
    return ++next;
}

Camera::Camera() : serial_(nextInstanceSerial()) { InstanceList<Camera>::instance().add(this); }
Camera::~Camera() { InstanceList<Camera>::instance().remove(this); }

Camera* Camera::main() {
    Camera* best = nullptr;
    Camera* bestTagged = nullptr;
    for (Camera* c : InstanceList<Camera>::instance().items()) {
        // An object queued for destruction may still have its camera in the list, so it is passed
        // over here.
        if (!c->gameObject() || !c->isActiveAndEnabled() || c->gameObject()->destroyPending()) continue;
        // Comparing serials makes the oldest camera win whatever the order of the list.
        if (!best || c->serial_ < best->serial_) best = c;
        if (c->gameObject()->tag == "MainCamera" && (!bestTagged || c->serial_ < bestTagged->serial_)) bestTagged = c;
    }
    return bestTagged ? bestTagged : best;
}

int Camera::pixelWidth() const { return Screen::width(); }
int Camera::pixelHeight() const { return Screen::height(); }
float Camera::aspect() const {
    return static_cast<float>(pixelWidth()) / static_cast<float>(std::max(pixelHeight(), 1));
}
// With orthographicSize 5, minHalfWidth 4 and a 1080 x 2160 screen, aspect is 0.5 and the width
// needs 4 / 0.5 = 8, so 8 wins over 5.
float Camera::halfHeight() const {
    const float a = aspect();
    const float fromWidth = a > 0 ? minHalfWidth / a : 0.0f;
    return std::max(orthographicSize, fromWidth);
}
float Camera::pixelsPerUnit() const {
    // The floor keeps the division finite when both camera sizes are 0.
    return static_cast<float>(pixelHeight()) / (2.0f * std::max(halfHeight(), 1e-6f));
}

Vec3 Camera::worldToScreenPoint(Vec3 w) const {
    Vec3 c = transform().position();
    float k = pixelsPerUnit();
    return {static_cast<float>(pixelWidth()) * 0.5f + (w.x - c.x) * k,
            static_cast<float>(pixelHeight()) * 0.5f + (w.y - c.y) * k, w.z - c.z};
}

// Inverse of worldToScreenPoint: the two must keep the same centre, scale and z rule.
Vec3 Camera::screenToWorldPoint(Vec3 s) const {
    Vec3 c = transform().position();
    float k = pixelsPerUnit();
    return {c.x + (s.x - static_cast<float>(pixelWidth()) * 0.5f) / k,
            c.y + (s.y - static_cast<float>(pixelHeight()) * 0.5f) / k, c.z + s.z};
}

Vec3 Camera::screenToViewportPoint(Vec3 s) const {
    return {s.x / static_cast<float>(std::max(pixelWidth(), 1)), s.y / static_cast<float>(std::max(pixelHeight(), 1)),
            s.z};
}

Vec3 Camera::viewportToScreenPoint(Vec3 v) const {
    return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

Vec3 Camera::worldToViewportPoint(Vec3 w) const { return screenToViewportPoint(worldToScreenPoint(w)); }
Vec3 Camera::viewportToWorldPoint(Vec3 v) const { return screenToWorldPoint(viewportToScreenPoint(v)); }

TH_COMPONENT(Camera) {
    type.field("orthographicSize", &Camera::orthographicSize)
        .field("minHalfWidth", &Camera::minHalfWidth)
        .field("backgroundColor", &Camera::backgroundColor);
}

}  // namespace th
