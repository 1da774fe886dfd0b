// SdlDrawer (internal to platform/sdl): draws a DrawList with an SDL
// renderer, keeping a texture per bitmap it has seen. Used by the window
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
    explicit SdlDrawer(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~SdlDrawer();
    SdlDrawer(const SdlDrawer&) = delete;
    SdlDrawer& operator=(const SdlDrawer&) = delete;

    /// Clears and draws `list` onto a target of w x h pixels (a list made
    /// for another size is scaled to fit). Does not present.
    void draw(const DrawList& list, int width, int height);

private:
    struct CachedTexture {
        SDL_Texture* texture = nullptr;
        std::weak_ptr<const Bitmap> source;
        std::uint64_t lastUsed = 0;
    };
    SDL_Texture* textureFor(const std::shared_ptr<const Bitmap>& bmp);
    void evictTextures();

    SDL_Renderer* renderer_;
    std::unordered_map<std::uint64_t, CachedTexture> textures_;
    std::uint64_t frame_ = 0;
    bool failureLogged_ = false;
};

}  // namespace th
