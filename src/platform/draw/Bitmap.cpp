/*
 * Fills and numbers pixel buffers, and lets a picture shrink to its size, id and a reload
 * callback, which withPixels runs anew on each call because the result is not stored back.
 */
#include "platform/draw/Bitmap.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace th {

Rgba8 toRgba8(const Color& c) {
    // Halves round up: 0.5 gives 127.5, stored as 128.
    auto ch = [](float v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0f)); };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// A negative side counts as 0. pixels_ is sized from width_ and height_, so both must stay
// declared before it.
Bitmap::Bitmap(int width, int height, Rgba8 fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill),
      id_(nextId()) {}

void Bitmap::fill(Rgba8 c) {
    std::fill(pixels_.begin(), pixels_.end(), c);
    touch();
}

std::shared_ptr<const Bitmap> Bitmap::withoutPixels(const Bitmap& full, Reload reload) {
    auto out = std::make_shared<Bitmap>();
    out->width_ = full.width_;
    out->height_ = full.height_;
    out->id_ = full.id_;  // the texture made from `full` serves it
    out->reload_ = std::move(reload);
    return out;
}

std::shared_ptr<const Bitmap> withPixels(const std::shared_ptr<const Bitmap>& bitmap) {
    if (!bitmap || bitmap->hasPixels()) return bitmap;
    auto read = bitmap->reload_ ? bitmap->reload_() : nullptr;
    // A picture that comes back in another size counts as unreadable.
    if (!read || read->width() != bitmap->width() || read->height() != bitmap->height()) return nullptr;
    return read;
}

std::uint64_t Bitmap::nextId() {
    // Pictures are decoded and captures rasterised on worker threads too.
    static std::atomic<std::uint64_t> next{0};
    // Incrementing first makes 1 the first id.
    return ++next;
}

}  // namespace th
