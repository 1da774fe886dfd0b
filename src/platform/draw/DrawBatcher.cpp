/*
 * Flattens a draw list into one vertex array and the batches that index it. build takes the
 * commands in order and asks the atlas where each picture lies; emit then appends the vertices,
 * extending the last batch or opening another.
 */
#include "platform/draw/DrawBatcher.h"

#include <algorithm>

namespace th {

void DrawBatcher::build(const DrawList& list, TextureAtlas& atlas) {
    vertices_.clear();
    batches_.clear();
    for (const DrawCommand& cmd : list.commands) {
        if (cmd.vertexCount == 0 || cmd.firstVertex + cmd.vertexCount > list.vertices.size()) continue;
        const TextureAtlas::Placement at = cmd.texture ? atlas.place(cmd.texture) : atlas.solid();
        if (!at.texture) continue;
        const Color& t = cmd.tint;
        if (!splitBright_) {
            emit(list, cmd, at, BlendMode::Over, t.r, t.g, t.b, t.a);
            continue;
        }
        emit(list, cmd, at, BlendMode::Over, std::min(t.r, 1.0f), std::min(t.g, 1.0f), std::min(t.b, 1.0f), t.a);
        // Red 1.5 is drawn as 1 with Over, then 0.5 with Add.
        if (t.r > 1 || t.g > 1 || t.b > 1) {
            emit(list, cmd, at, BlendMode::Add, std::max(t.r - 1, 0.0f), std::max(t.g - 1, 0.0f),
                 std::max(t.b - 1, 0.0f), t.a);
        }
    }
}

void DrawBatcher::emit(const DrawList& list, const DrawCommand& cmd, const TextureAtlas::Placement& at, BlendMode blend,
                       float r, float g, float b, float a) {
    const auto first = static_cast<std::uint32_t>(vertices_.size());
    // Only the last batch may grow, since joining an earlier one would change the painting order.
    if (!merge_ || batches_.empty() || batches_.back().texture != at.texture || batches_.back().blend != blend) {
        batches_.push_back({at.texture, blend, first, 0});
    }
    batches_.back().vertexCount += cmd.vertexCount;
    const DrawVertex* v = list.vertices.data() + cmd.firstVertex;
    for (std::uint32_t i = 0; i < cmd.vertexCount; ++i, ++v) {
        // Tint is stored per vertex, so commands with different tints can share a batch.
        vertices_.push_back(
            {v->position.x, v->position.y, at.u0 + v->uv.x * at.su, at.v0 + v->uv.y * at.sv, r, g, b, a});
    }
}

}  // namespace th
