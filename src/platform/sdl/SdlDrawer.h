// SdlDrawer (internal to platform/sdl): draws a DrawList with an SDL
// renderer, keeping a texture per bitmap it has seen (by id: a bitmap
// without pixels finds the texture of the picture it stands for, and has
// its pixels read again only when that texture is gone). Used by the window
// backend and by drawWithSdlSoftware().
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/draw/DrawList.h"

namespace th {

class SdlDrawer {
public:
    /// With `reportUploads`, every bitmap made into a texture is reported to
    /// the resource store (Resources::uploaded), which may let go of its pixels.
    explicit SdlDrawer(SDL_Renderer* renderer, bool reportUploads = false)
        : renderer_(renderer), reportUploads_(reportUploads) {}
    ~SdlDrawer();
    SdlDrawer(const SdlDrawer&) = delete;
    SdlDrawer& operator=(const SdlDrawer&) = delete;

    /// Clears and draws `list` onto a target of w x h pixels (a list made
    /// for another size is scaled to fit). Does not present.
    void draw(const DrawList& list, int width, int height);
    /// Makes the texture of `bmp` now, as a draw of it would.
    void prepare(const std::shared_ptr<const Bitmap>& bmp) { (void)textureFor(bmp); }

private:
    struct CachedTexture {
        SDL_Texture* texture = nullptr;
        std::weak_ptr<const Bitmap> source;  // the bitmap last drawn with this id
        std::uint64_t lastUsed = 0;
    };
    SDL_Texture* textureFor(const std::shared_ptr<const Bitmap>& bmp);
    void evictTextures();

    SDL_Renderer* renderer_;
    std::unordered_map<std::uint64_t, CachedTexture> textures_;
    std::uint64_t frame_ = 0;
    bool reportUploads_;
    bool failureLogged_ = false;
};

}  // namespace th
