// HeadlessBackend: no window and no sound device. Frames are kept as draw
// lists and rasterised into an RGBA surface when someone looks (a capture,
// a test), so long headless runs only pay for building the lists; sound
// playback advances without producing samples.
#pragma once

#include <memory>

#include "platform/draw/Bitmap.h"
#include "platform/draw/DrawList.h"
#include "platform/draw/MediaBackend.h"

namespace th {

class HeadlessBackend final : public MediaBackend {
public:
    HeadlessBackend(int width, int height);

    const char* name() const override { return "headless"; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    void resize(int width, int height, bool fullscreen) override;
    bool fullscreen() const override { return fullscreen_; }
    void present(const DrawList& list) override;
    const Bitmap* frame() override;

private:
    int width_, height_;
    bool fullscreen_ = false;
    DrawList last_;
    Bitmap surface_;
    bool stale_ = true;
};

}  // namespace th
