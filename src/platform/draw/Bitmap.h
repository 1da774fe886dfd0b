// Bitmap: an RGBA picture in memory (8 bits a channel, straight alpha, top
// row first). Sprites, rendered text and frame captures are bitmaps; the
// window backend turns them into textures by their id. A bitmap can also
// stand for a picture whose pixels were let go (withoutPixels: the window
// keeps them as a texture): it keeps its size and id and reads the pixels
// again from where they came from when they are needed (withPixels).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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

    /// Reads the pixels of a picture again (from its file); null when it
    /// cannot. Called from any thread.
    using Reload = std::function<std::shared_ptr<const Bitmap>()>;
    /// A bitmap of `full`'s size and id without pixels, that `reload` gives again.
    static std::shared_ptr<const Bitmap> withoutPixels(const Bitmap& full, Reload reload);
    /// Whether the pixels are held (data() and at() may be read).
    bool hasPixels() const {
        return pixels_.size() == static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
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
    Reload reload_;  // set without pixels
    friend std::shared_ptr<const Bitmap> withPixels(const std::shared_ptr<const Bitmap>& bitmap);
};

/// `bitmap` when it holds its pixels, else them read again (a new bitmap of
/// the same size; null when they cannot be read).
std::shared_ptr<const Bitmap> withPixels(const std::shared_ptr<const Bitmap>& bitmap);

}  // namespace th
