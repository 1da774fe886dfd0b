// DrawBatcher: a DrawList as few draws as keep its picture, shared by the
// window drawers (SDL, WebGL). Commands keep their order (painter's order);
// consecutive ones that draw from the same texture with the same blending
// become one batch, a run of triangles in one vertex buffer. Triangles of
// one draw are blended in their order, so the merge cannot change a pixel.
// With pictures on atlas pages (TextureAtlas) most of a layer is one batch.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/draw/DrawList.h"
#include "platform/draw/TextureAtlas.h"

namespace th {

/// How a batch's pixels combine with the frame.
enum class BlendMode : std::uint8_t {
    Over,  // straight alpha over what is there
    Add,   // colour times alpha added to what is there (the frame's alpha kept)
};

/// A vertex as the drawers hand it on: target pixels, texture coordinates
/// of the batch's texture, the tint (channels may exceed 1 unless split).
struct BatchVertex {
    float x, y, u, v, r, g, b, a;
};

struct DrawBatch {
    TextureHandle texture = 0;
    BlendMode blend = BlendMode::Over;
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;  // a multiple of 3
};

class DrawBatcher {
public:
    /// With `splitBrightTints`, a tint above 1 (which 8-bit vertex colours
    /// cannot carry) becomes the tint cut to 1 and, right after it, an
    /// additive draw of the excess; without, tints pass as they are.
    /// `merge` false makes every command (and pass) a batch of its own: the
    /// unbatched drawing, to check the batched one against.
    explicit DrawBatcher(bool splitBrightTints = false, bool merge = true)
        : splitBright_(splitBrightTints), merge_(merge) {}

    /// The batches of `list`, its pictures placed through `atlas` (commands
    /// with a picture that cannot be placed, or with bad vertex ranges, are
    /// left out). The results stay valid until the next call.
    void build(const DrawList& list, TextureAtlas& atlas);

    const std::vector<BatchVertex>& vertices() const { return vertices_; }
    const std::vector<DrawBatch>& batches() const { return batches_; }

private:
    void emit(const DrawList& list, const DrawCommand& cmd, const TextureAtlas::Placement& at, BlendMode blend, float r,
              float g, float b, float a);

    bool splitBright_;
    bool merge_;
    std::vector<BatchVertex> vertices_;
    std::vector<DrawBatch> batches_;
};

}  // namespace th
