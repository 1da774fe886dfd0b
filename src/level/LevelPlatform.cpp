/*
 * Turns camera, physics, interface and capture calls into plain values for level play. The point
 * conversions share one fallback for a missing main camera, and both collider queries map a hit to
 * the object carrying its rigid body. Nothing is kept between calls.
 */
#include "level/LevelPlatform.h"

#include "platform/draw/Camera.h"
#include "platform/draw/Screen.h"
#include "platform/draw/ScreenCapture.h"
#include "platform/physics/Physics2D.h"
#include "platform/ui/EventSystem.h"

namespace level_platform {

th::Vec2 screenSize() { return {static_cast<float>(th::Screen::width()), static_cast<float>(th::Screen::height())}; }

th::Vec3 screenToWorld(th::Vec2 screen) {
    const th::Camera* cam = th::Camera::main();
    // Without a main camera the pixel coordinates come back unchanged as the world point.
    if (!cam) return {screen.x, screen.y, 0};
    th::Vec3 w = cam->screenToWorldPoint({screen.x, screen.y, 0});
    return {w.x, w.y, 0};
}

th::Vec3 viewportToWorld(th::Vec2 viewport) {
    const th::Camera* cam = th::Camera::main();
    if (!cam) return {viewport.x, viewport.y, 0};
    th::Vec3 w = cam->viewportToWorldPoint({viewport.x, viewport.y, 0});
    return {w.x, w.y, 0};
}

// There is one entry per collider, so a body with two colliders at the point appears twice.
std::vector<TapHit> collidersAtPoint(th::Vec3 point) {
    std::vector<TapHit> out;
    for (const th::ColliderHit2D& hit : th::Physics2D::overlapPointAll(point.xy())) {
        if (!hit.collider) continue;
        // A collider on a child of a body counts as the body's: the shot goes
        // to the object that carries the body (the pirate or the crate).
        th::GameObject* object = hit.rigidBody ? hit.rigidBody->gameObject() : hit.collider->gameObject();
        out.push_back({object, hit.attachedToRigidBody});
    }
    return out;
}

// Repeats are kept here too: a caller that acts on each entry reaches a body once per overlapping
// collider.
std::vector<th::GameObject*> bodiesInCircle(th::Vec2 centre, float radius) {
    std::vector<th::GameObject*> out;
    for (const th::ColliderHit2D& hit : th::Physics2D::overlapCircleAll(centre, radius)) {
        if (!hit.collider) continue;
        out.push_back(hit.rigidBody ? hit.rigidBody->gameObject() : hit.collider->gameObject());
    }
    return out;
}

bool pointerOverSelectedUi(const std::string& tag) {
    if (!th::EventSystem::isPointerOverGameObject()) return false;
    th::GameObject* selected = th::EventSystem::currentSelectedGameObject();
    // The tag is read from the selected element, which may differ from the one under the pointer.
    return selected && selected->tag == tag;
}

void captureScreen(const std::string& file) { th::ScreenCapture::captureScreenshot(file); }

}  // namespace level_platform
