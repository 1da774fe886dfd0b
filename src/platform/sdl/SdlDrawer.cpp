/*
 * Turns a DrawList into SDL_RenderGeometry calls, with textures cached by bitmap id. A draw clears
 * the target, walks the commands in list order, fetches or makes a texture where one is named, and
 * ends by evicting entries that are gone or long unused. The frame counter raised at the start of
 * each draw is the clock for that eviction. The offscreen function runs the same drawer once over
 * a memory surface and copies the pixels out.
 */
#include "platform/sdl/SdlDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/sdl/SdlOffscreen.h"

namespace th {
namespace {

Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

SdlDrawer::~SdlDrawer() {
    // SDL_DestroyRenderer frees the textures made with it, so a drawer has to be destroyed before
    // its renderer.
    for (auto& [id, t] : textures_) SDL_DestroyTexture(t.texture);
}

void SdlDrawer::draw(const DrawList& list, int width, int height) {
    ++frame_;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, channel(list.clearColor.r), channel(list.clearColor.g),
                           channel(list.clearColor.b), 255);
    SDL_RenderClear(renderer_);
    // A list made 640 wide and drawn on a 1280 wide target gets sx = 2. A list without a size is
    // drawn unscaled.
    float sx = list.width > 0 ? static_cast<float>(width) / static_cast<float>(list.width) : 1.0f;
    float sy = list.height > 0 ? static_cast<float>(height) / static_cast<float>(list.height) : 1.0f;
    std::vector<SDL_Vertex> verts;
    for (const DrawCommand& cmd : list.commands) {
        if (cmd.firstVertex + cmd.vertexCount > list.vertices.size()) continue;
        SDL_Texture* tex = cmd.texture ? textureFor(cmd.texture) : nullptr;
        // Drawn with a null texture, the command would appear as a plain coloured shape, so it is
        // left out.
        if (cmd.texture && !tex) continue;
        const Color& t = cmd.tint;
        auto fill = [&](float r, float g, float b, float a) {
            verts.resize(cmd.vertexCount);
            SDL_Color c{channel(r), channel(g), channel(b), channel(a)};
            for (std::uint32_t i = 0; i < cmd.vertexCount; ++i) {
                const DrawVertex& v = list.vertices[cmd.firstVertex + i];
                verts[i] = SDL_Vertex{{v.position.x * sx, v.position.y * sy}, c, {v.uv.x, v.uv.y}};
            }
        };
        fill(t.r, t.g, t.b, t.a);
        // No index array is given, so every three vertices in a row form one triangle.
        SDL_RenderGeometry(renderer_, tex, verts.data(), static_cast<int>(verts.size()), nullptr, 0);
        if (t.r > 1 || t.g > 1 || t.b > 1) {
            // A tint above 1 cannot be expressed by 8-bit vertex colours: add
            // the excess in a second, additive pass.
            fill(t.r - 1, t.g - 1, t.b - 1, t.a);
            if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_ADD);
            else SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_ADD);
            SDL_RenderGeometry(renderer_, tex, verts.data(), static_cast<int>(verts.size()), nullptr, 0);
            // The blend mode stays with the cached texture or the renderer, so without this reset
            // later commands would be added too.
            if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            else SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        }
    }
    evictTextures();
}

SDL_Texture* SdlDrawer::textureFor(const std::shared_ptr<const Bitmap>& bmp) {
    auto it = textures_.find(bmp->id());
    if (it == textures_.end()) {
        // The texture's size comes from bmp and its content from this bitmap, so the two must have
        // the same dimensions.
        const std::shared_ptr<const Bitmap> pixels = withPixels(bmp);
        if (!pixels) {
            // One flag serves both kinds of failure, so a drawer logs only the first; the texture
            // is still tried again at the next draw.
            if (!failureLogged_) logError("cannot read a picture again for its texture");
            failureLogged_ = true;
            return nullptr;
        }
        SDL_Texture* t =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, bmp->width(), bmp->height());
        if (!t) {
            if (!failureLogged_) logError(std::string("cannot make a texture: ") + SDL_GetError());
            failureLogged_ = true;
            return nullptr;
        }
        // The last argument is the byte length of a row: four bytes per pixel, without padding.
        SDL_UpdateTexture(t, nullptr, pixels->data(), bmp->width() * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        it = textures_.emplace(bmp->id(), CachedTexture{t, bmp, 0}).first;
        if (reportUploads_) {
            // The store may swap the picture for a stand-in without pixels:
            // the texture lives as long as that stand-in does.
            if (auto shell = Resources::uploaded(*bmp)) it->second.source = shell;
        }
    } else if (it->second.source.expired()) {
        // Without this renewal evictTextures would find the source expired and destroy a texture
        // still in use.
        it->second.source = bmp;  // the picture's stand-in without pixels, once the store swapped it
    }
    it->second.lastUsed = frame_;
    return it->second.texture;
}

void SdlDrawer::evictTextures() {
    // Gone bitmaps (texts no longer shown, pictures the store let go of) go
    // at once, giving their memory back as a scene changes; long-unused
    // ones are looked for once a second.
    const bool unusedToo = frame_ % 60 == 0;
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.source.expired() || (unusedToo && frame_ - it->second.lastUsed > 600)) {
            SDL_DestroyTexture(it->second.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

Bitmap drawWithSdlSoftware(const DrawList& list, std::string& error) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(list.width, 1), std::max(list.height, 1), 32,
                                                          SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        error = std::string("cannot make a surface: ") + SDL_GetError();
        return {};
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        error = std::string("cannot make a software renderer: ") + SDL_GetError();
        SDL_FreeSurface(surface);
        return {};
    }
    Bitmap out(surface->w, surface->h);
    {
        // The inner scope destroys the drawer, and its textures with it, before the renderer goes
        // below.
        SdlDrawer drawer(renderer);
        drawer.draw(list, surface->w, surface->h);
        // SDL may queue drawing commands; the flush makes them reach the surface before its pixels
        // are copied.
        SDL_RenderFlush(renderer);
    }
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        // Rows are copied one at a time because the surface's pitch may be larger than its width
        // in bytes.
        std::memcpy(&out.at(0, y),
                    static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch,
                    static_cast<std::size_t>(surface->w) * sizeof(Rgba8));
    }
    SDL_UnlockSurface(surface);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    return out;
}

}  // namespace th
