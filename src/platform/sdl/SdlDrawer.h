// SdlDrawer (internal to platform/sdl): draws a DrawList with an SDL
// renderer in few calls: pictures live on atlas pages or in textures of
// their own (TextureAtlas, by bitmap id: a bitmap without pixels finds the
// texture of the picture it stands for, and has its pixels read again only
// when that is gone), and each batch of the list (DrawBatcher) is one
// SDL_RenderGeometry call. Used by the window backend and by
// drawWithSdlSoftware().
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/draw/DrawBatcher.h"
#include "platform/draw/DrawList.h"
#include "platform/draw/TextureAtlas.h"

namespace th {

class SdlDrawer final : private AtlasDevice {
public:
    /// With `reportUploads`, every bitmap made into a texture is reported to
    /// the resource store (Resources::uploaded), which may let go of its pixels.
    /// `batched` false draws every command with a call and a texture of its
    /// own (to check the batched drawing against).
    explicit SdlDrawer(SDL_Renderer* renderer, bool reportUploads = false, bool batched = true);
    ~SdlDrawer() override;
    SdlDrawer(const SdlDrawer&) = delete;
    SdlDrawer& operator=(const SdlDrawer&) = delete;

    /// Clears and draws `list` onto a target of w x h pixels (a list made
    /// for another size is scaled to fit). Does not present.
    void draw(const DrawList& list, int width, int height);
    /// Makes the texture of `bmp` now, as a draw of it would.
    void prepare(const std::shared_ptr<const Bitmap>& bmp);
    /// Draws once, unseen, with every blend mode and kind of texture the
    /// drawer uses, so that a driver that builds its shaders for each state
    /// on first use (Mesa's) does it now and not in a frame of play.
    /// Leaves the target to be cleared by the next draw.
    void warmUp();

    /// SDL_RenderGeometry calls of the last draw.
    int lastDrawCalls() const { return lastDrawCalls_; }

private:
    TextureHandle makePage(int size) override;
    void writePage(TextureHandle page, int x, int y, int w, int h, const Rgba8* texels) override;
    TextureHandle makeTexture(const Bitmap& picture, float& usedX, float& usedY) override;
    void deleteTexture(TextureHandle texture) override;

    SDL_Renderer* renderer_;
    std::unique_ptr<TextureAtlas> atlas_;
    DrawBatcher batcher_;  // 8-bit vertex colours: bright tints take a second, additive pass
    std::vector<SDL_Vertex> verts_;
    std::vector<Rgba8> edge_;  // a picture's last column or row, repeated beside it in its texture
    int lastDrawCalls_ = 0;
};

}  // namespace th
