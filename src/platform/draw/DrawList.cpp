/*
 * Builds a frame's geometry as plain triangles: each shape appends its vertices to one shared
 * array and adds a command that records where its run starts and how long it is.
 */
#include "platform/draw/DrawList.h"

namespace th {

void DrawList::reset(int w, int h, Color clear) {
    width = w;
    height = h;
    clearColor = clear;
    vertices.clear();
    commands.clear();
}

void DrawList::addQuad(std::shared_ptr<const Bitmap> texture, Color tint, const Vec2 (&pos)[4], const Vec2 (&uv)[4]) {
    if (tint.a <= 0) return;
    DrawCommand cmd;
    cmd.texture = std::move(texture);
    cmd.tint = tint;
    cmd.firstVertex = static_cast<std::uint32_t>(vertices.size());
    cmd.vertexCount = 6;
    // Two triangles share the diagonal from corner 0 to corner 2. Corner 3 lands in the sixth
    // place, so the distinct corners are vertices 0, 1, 2 and 5.
    constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
    for (int i : kOrder) vertices.push_back({pos[i], uv[i]});
    cmd.quad = true;
    commands.push_back(std::move(cmd));
}

void DrawList::addFan(std::shared_ptr<const Bitmap> texture, Color tint, const std::vector<DrawVertex>& fan) {
    if (tint.a <= 0 || fan.size() < 3) return;
    DrawCommand cmd;
    cmd.texture = std::move(texture);
    cmd.tint = tint;
    cmd.firstVertex = static_cast<std::uint32_t>(vertices.size());
    // A fan of 5 points becomes triangles (0,1,2), (0,2,3) and (0,3,4), which is 9 vertices.
    for (std::size_t i = 1; i + 1 < fan.size(); ++i) {
        vertices.push_back(fan[0]);
        vertices.push_back(fan[i]);
        vertices.push_back(fan[i + 1]);
    }
    cmd.vertexCount = static_cast<std::uint32_t>(vertices.size()) - cmd.firstVertex;
    commands.push_back(std::move(cmd));
}

}  // namespace th
