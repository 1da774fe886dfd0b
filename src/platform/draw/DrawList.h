// DrawList: one frame's drawing as the backends receive it. Every command is
// a run of textured triangles with one tint, drawn in list order with
// straight-alpha blending. Positions are target pixels with the origin at
// the top left and y down (the backends' convention; game code uses y up).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/draw/Bitmap.h"

namespace th {

struct DrawVertex {
    Vec2 position;  // target pixels, origin top left, y down
    Vec2 uv;        // 0..1 across the texture, v down (ignored without a texture)
};

struct DrawCommand {
    std::shared_ptr<const Bitmap> texture;  // nullptr: a solid colour
    Color tint;                             // multiplies the texture; channels above 1 brighten
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;  // a multiple of 3
    bool quad = false;              // one parallelogram from addQuad (corners: vertices 0, 1, 2 and 5)
};

class DrawList {
public:
    int width = 0;  // target size in pixels
    int height = 0;
    Color clearColor = Color::black();
    std::vector<DrawVertex> vertices;
    std::vector<DrawCommand> commands;

    void reset(int w, int h, Color clear);
    /// A quad from four corners in order (top left, top right, bottom right,
    /// bottom left on screen for an unturned picture) with their texture
    /// coordinates.
    void addQuad(std::shared_ptr<const Bitmap> texture, Color tint, const Vec2 (&pos)[4], const Vec2 (&uv)[4]);
    /// A triangle fan around pos[0] (radial fills).
    void addFan(std::shared_ptr<const Bitmap> texture, Color tint, const std::vector<DrawVertex>& fan);
    bool empty() const { return commands.empty(); }
};

}  // namespace th
