// Sprite: a picture (or a part of one) with a pivot and a pixels-per-unit
// value, as listed by a sprite manifest. Sprites live in the resource store
// for the whole run; hold them as `const Sprite*`.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/core/FieldCodec.h"
#include "platform/core/Math.h"
#include "platform/draw/Bitmap.h"

namespace th {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;  // pixels from the top left of the texture
    constexpr bool operator==(const PixelRect&) const = default;
};

struct Sprite {
    std::string name;                       // store name, e.g. "Pirates/Pawn/Idle_West_0"
    std::shared_ptr<const Bitmap> texture;  // nullptr when the picture could not be read
    PixelRect rect;                         // the sprite's part of the texture
    Vec2 pivot{0.5f, 0.5f};                 // 0..1 from the bottom left of the rect
    float pixelsPerUnit = 100;              // texture pixels per world unit

    /// The rect as texture coordinates {u0, v0, u1, v1} (v down); the whole
    /// texture without one.
    std::array<float, 4> uv() const {
        if (!texture || texture->empty()) return {0, 0, 1, 1};
        float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
        return {static_cast<float>(rect.x) / w, static_cast<float>(rect.y) / h, static_cast<float>(rect.x + rect.w) / w,
                static_cast<float>(rect.y + rect.h) / h};
    }

    /// Size in world units at scale 1.
    Vec2 worldSize() const {
        return {static_cast<float>(rect.w) / pixelsPerUnit, static_cast<float>(rect.h) / pixelsPerUnit};
    }
};

/// Sprite fields in data: the sprite's store name, or null for none. An
/// unknown name is logged with the file and path and reads as none.
template <>
struct FieldCodec<const Sprite*> {
    static void read(const Sprite*& v, const Json& j, LoadContext& ctx);
    static Json write(const Sprite* const& v, DumpContext&) { return v ? Json(v->name) : Json(nullptr); }
};

}  // namespace th
