// The few calls level play makes into the platform's camera, physics, user
// interface and screen capture, gathered here so the game logic does not
// depend on how those layers name things.
#pragma once

#include <string>
#include <vector>

#include "level/PlayerController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace level_platform {

/// Screen size in pixels.
th::Vec2 screenSize();
/// The main camera's conversion of a screen point (pixels, y up) to the world, z 0.
th::Vec3 screenToWorld(th::Vec2 screen);
/// The main camera's conversion of a viewport point (0..1 across the screen) to the world, z 0.
th::Vec3 viewportToWorld(th::Vec2 viewport);
/// Every collider at a world point, in the physics query's order, with
/// whether it belongs to a rigid body.
std::vector<TapHit> collidersAtPoint(th::Vec3 point);
/// The scene objects of every body overlapping a circle.
std::vector<th::GameObject*> bodiesInCircle(th::Vec2 centre, float radius);
/// The pointer is over a user-interface element and the selected element is tagged `tag`.
bool pointerOverSelectedUi(const std::string& tag);
/// Writes the screen to a PNG file (a relative name lands in the working folder).
void captureScreen(const std::string& file);

}  // namespace level_platform
