/*
 * Keeps a copy of the latest draw list and turns it into pixels on the first frame() after a
 * present(); later calls return the same surface.
 */
#include "platform/headless/HeadlessBackend.h"

#include <algorithm>

#include "platform/headless/SoftwareRenderer.h"

namespace th {

HeadlessBackend::HeadlessBackend(int width, int height) : width_(std::max(width, 1)), height_(std::max(height, 1)) {
    last_.reset(width_, height_, Color::black());
}

void HeadlessBackend::resize(int width, int height, bool fullscreen) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    fullscreen_ = fullscreen;
}

void HeadlessBackend::present(const DrawList& list) {
    last_ = list;
    stale_ = true;
}

// The size comes from the presented list, so a resize() shows only after the next present().
const Bitmap* HeadlessBackend::frame() {
    if (stale_) {
        if (surface_.width() != last_.width || surface_.height() != last_.height)
            surface_ = Bitmap(last_.width, last_.height);
        rasterize(last_, surface_, 1);
        stale_ = false;
    }
    return &surface_;
}

}  // namespace th
