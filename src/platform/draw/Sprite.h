// Sprite: a picture (or a part of one) with a pivot and a pixels-per-unit
// value, as listed by a sprite manifest. Sprites live in the resource store
// for the whole run; hold them as `const Sprite*`. The store may release a
// sprite's decoded picture while no scene uses it (Resources::releaseUnused,
// after every scene load); the next use of `texture` reads it again, with
// the same pixels.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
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

/// A sprite's picture: a shared bitmap that can be dropped and read again on
/// its next use. Reads like a `std::shared_ptr<const Bitmap>`. Used from the
/// main thread only (bitmaps handed on, e.g. in draw lists, stay shared).
class PictureRef {
public:
    using Loader = std::function<std::shared_ptr<const Bitmap>()>;

    PictureRef() = default;
    PictureRef(std::nullptr_t) {}
    PictureRef(std::shared_ptr<const Bitmap> bitmap) : bitmap_(std::move(bitmap)) {}
    /// A picture held now that `load` gives again after release().
    PictureRef(std::shared_ptr<const Bitmap> bitmap, Loader load)
        : bitmap_(std::move(bitmap)), load_(std::move(load)) {}

    /// The bitmap, read again first when it was released. Counts as a use
    /// (see used()).
    const std::shared_ptr<const Bitmap>& get() const {
        if (!bitmap_ && load_) bitmap_ = load_();
        used_ = true;
        return bitmap_;
    }
    operator std::shared_ptr<const Bitmap>() const { return get(); }
    const Bitmap* operator->() const { return get().get(); }
    const Bitmap& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    friend bool operator==(const PictureRef& a, const PictureRef& b) { return a.get() == b.get(); }
    friend bool operator==(const PictureRef& a, std::nullptr_t) { return a.get() == nullptr; }

    /// Whether the bitmap is held now (no read on the next use).
    bool resident() const { return bitmap_ != nullptr; }
    /// Whether release() can drop the bitmap (it can be read again).
    bool releasable() const { return static_cast<bool>(load_); }
    /// Drops the bitmap when it can be read again; others holding it keep it.
    void release() const {
        if (load_) bitmap_.reset();
    }
    /// Whether the bitmap was asked for (drawn, measured) since the last
    /// clearUsed(): the store keeps such pictures when it releases others.
    bool used() const { return used_; }
    void clearUsed() const { used_ = false; }

private:
    mutable std::shared_ptr<const Bitmap> bitmap_;
    Loader load_;
    mutable bool used_ = false;
};

struct Sprite {
    std::string name;           // store name, e.g. "Pirates/Pawn/Idle_West_0"
    PictureRef texture;         // nullptr when the picture could not be read
    PixelRect rect;             // the sprite's part of the texture
    Vec2 pivot{0.5f, 0.5f};     // 0..1 from the bottom left of the rect
    float pixelsPerUnit = 100;  // texture pixels per world unit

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
