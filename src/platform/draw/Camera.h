// Camera: the orthographic view of the world. The main camera (the first
// active camera tagged "MainCamera", else the first active camera) draws the
// world; its object's position is the centre of the view.
//
// Coordinates: world units; screen points in pixels with the origin at the
// bottom left and y up (z passes through: world z = camera z + screen z);
// viewport points 0..1 across the screen, y up. Camera rotation is not used.
//
// The view shows orthographicSize above and below its centre; with
// minHalfWidth set it shows at least that much to either side as well, so
// a screen narrower than the scene was laid out for (a tall phone) sees
// more above and below instead of losing its sides.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace th {

class Camera : public Component {
public:
    Camera();
    ~Camera() override;

    float orthographicSize = 5;                        // half the visible height, world units
    float minHalfWidth = 0;                            // least half width shown, world units (0: none)
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};  // what the world is drawn over

    /// The main camera, or nullptr.
    static Camera* main();

    Vec3 worldToScreenPoint(Vec3 world) const;
    Vec3 screenToWorldPoint(Vec3 screen) const;
    Vec3 worldToViewportPoint(Vec3 world) const;
    Vec3 viewportToWorldPoint(Vec3 viewport) const;
    Vec3 screenToViewportPoint(Vec3 screen) const;
    Vec3 viewportToScreenPoint(Vec3 viewport) const;

    int pixelWidth() const;
    int pixelHeight() const;
    /// Width ÷ height of the screen.
    float aspect() const;
    /// Half the visible height in world units: orthographicSize, or more
    /// where minHalfWidth needs it on a narrow screen.
    float halfHeight() const;
    /// Screen pixels per world unit.
    float pixelsPerUnit() const;

    std::uint64_t serial() const { return serial_; }

private:
    template <class T>
    friend class InstanceList;
    std::size_t instanceSlot_ = 0;
    std::uint64_t serial_;
};

}  // namespace th
