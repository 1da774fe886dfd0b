// Bitmap: an RGBA picture in memory (8 bits a channel, straight alpha, top
// row first). Sprites, rendered text and frame captures are bitmaps; the
// window backend turns them into textures by their id.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace th {

struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Rgba8&) const = default;
};

/// A colour with channels 0..1 as 8-bit channels (clamped, rounded).
Rgba8 toRgba8(const Color& c);

class Bitmap {
public:
    Bitmap() : id_(nextId()) {}
    /// A width x height bitmap filled with `fill`.
    Bitmap(int width, int height, Rgba8 fill = {});

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }
    /// Unique per bitmap (and per change through touch()): caches of textures key on it.
    std::uint64_t id() const { return id_; }

    Rgba8* data() { return pixels_.data(); }
    const Rgba8* data() const { return pixels_.data(); }
    Rgba8& at(int x, int y) {
        return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
    }
    const Rgba8& at(int x, int y) const {
        return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
    }

    void fill(Rgba8 c);
    /// Gives the bitmap a new id after its pixels were changed in place, so
    /// texture caches upload it again.
    void touch() { id_ = nextId(); }

private:
    static std::uint64_t nextId();
    int width_ = 0;
    int height_ = 0;
    std::vector<Rgba8> pixels_;
    std::uint64_t id_;
};

}  // namespace th
