// Renderer: the base of everything drawn in the world (sprite renderers,
// world text, particles). The main camera draws visible renderers by
// drawing order, low to high; ties go to the larger z first (further from
// the camera), then to creation order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/draw/Bitmap.h"

namespace th {

class DrawList;
struct Sprite;

/// How the main camera maps world points to the drawing target.
struct WorldView {
    Vec2 centre;                // camera position, world units
    float scale = 1;            // target pixels per world unit
    int width = 0, height = 0;  // target size in pixels
    /// A world point in target pixels (origin top left, y down).
    Vec2 toTarget(Vec3 w) const {
        return {static_cast<float>(width) * 0.5f + (w.x - centre.x) * scale,
                static_cast<float>(height) * 0.5f - (w.y - centre.y) * scale};
    }
};

class Renderer : public Component {
public:
    Renderer();
    ~Renderer() override;

    int sortingOrder = 0;                  // drawing order: higher is drawn on top
    Color materialColor = Color::white();  // the material's colour; multiplies the picture

    /// Enabled on an active object.
    bool isVisible() const { return isActiveAndEnabled(); }
    std::uint64_t serial() const { return serial_; }

    /// Adds this renderer's triangles to `list`.
    virtual void draw(const WorldView& view, DrawList& list) const = 0;
    /// The sprite its next draw shows, if it shows one (read ahead of a
    /// new scene's first frame).
    virtual const Sprite* shownSprite() const { return nullptr; }

protected:
    /// Draws `texture`'s part `uv` (u0, v0, u1, v1; v down) over the local
    /// rectangle x0..x1, y0..y1 (object units, y up) of this object,
    /// through its transform; skipped when it falls outside the target.
    void drawLocalQuad(const WorldView& view, DrawList& list, std::shared_ptr<const Bitmap> texture, Color tint,
                       float x0, float y0, float x1, float y1, const float (&uv)[4]) const;

private:
    template <class T>
    friend class InstanceList;
    std::size_t instanceSlot_ = 0;
    std::uint64_t serial_;
};

}  // namespace th
