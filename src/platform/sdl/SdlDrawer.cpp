#include "platform/sdl/SdlDrawer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/sdl/SdlOffscreen.h"

namespace th {
namespace {

// Pages of 4 MB, made as pictures need them. Four hold what a level draws
// at once; pictures that find no room while the frame uses every page get
// textures of their own, as every picture did before pages, and a full page
// the frame does not use starts over (its pictures are read again from
// their files when next drawn, as a texture let go of is). More pages would
// mostly hold the room of pictures gone: a page is free again only when all
// of its pictures are.
constexpr int kPageSize = 1024;
constexpr int kMaxPages = 4;

Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

SDL_Texture* toTexture(TextureHandle h) { return reinterpret_cast<SDL_Texture*>(h); }
TextureHandle toHandle(SDL_Texture* t) { return reinterpret_cast<TextureHandle>(t); }

SDL_Texture* makeRgbaTexture(SDL_Renderer* renderer, int w, int h) {
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) {
        logError(std::string("cannot make a texture: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

}  // namespace

SdlDrawer::SdlDrawer(SDL_Renderer* renderer, bool reportUploads, bool batched)
    : renderer_(renderer), batcher_(true, batched) {
    AtlasConfig config;
    config.pageSize = kPageSize;
    config.maxPages = kMaxPages;
    config.sharePages = batched;
    // Pictures of up to an eighth of a page (the avatar's parts, islands)
    // share pages too: a texture of its own has sides of powers of two
    // (see makeTexture), which can double what it takes.
    config.largestShare = 8;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0 && info.max_texture_height > 0)
        config.pageSize = std::min({kPageSize, info.max_texture_width, info.max_texture_height});
    if (reportUploads) config.uploaded = [](const Bitmap& picture) { return Resources::uploaded(picture); };
    atlas_ = std::make_unique<TextureAtlas>(static_cast<AtlasDevice&>(*this), std::move(config));
}

SdlDrawer::~SdlDrawer() { atlas_.reset(); }  // its textures go while the renderer lives

TextureHandle SdlDrawer::makePage(int size) { return toHandle(makeRgbaTexture(renderer_, size, size)); }

void SdlDrawer::writePage(TextureHandle page, int x, int y, int w, int h, const Rgba8* texels) {
    const SDL_Rect r{x, y, w, h};
    SDL_UpdateTexture(toTexture(page), &r, texels, w * static_cast<int>(sizeof(Rgba8)));
}

TextureHandle SdlDrawer::makeTexture(const Bitmap& picture, float& usedX, float& usedY) {
    // Sides of powers of two, as the pages have: Mesa's software driver
    // builds a shader for each kind of side, so all textures then share the
    // shaders the warm-up built. The picture sits at the top left with its
    // last column and row once more beside it, which linear filtering at its
    // right and bottom edges reads as clamping to its own texture would.
    const int w = picture.width(), h = picture.height();
    const int texW = static_cast<int>(std::bit_ceil(static_cast<unsigned>(w)));
    const int texH = static_cast<int>(std::bit_ceil(static_cast<unsigned>(h)));
    SDL_Texture* t = makeRgbaTexture(renderer_, texW, texH);
    if (!t) return 0;
    if (texW == w && texH == h) {
        SDL_UpdateTexture(t, nullptr, picture.data(), w * static_cast<int>(sizeof(Rgba8)));
        return toHandle(t);
    }
    const SDL_Rect whole{0, 0, w, h};
    SDL_UpdateTexture(t, &whole, picture.data(), w * static_cast<int>(sizeof(Rgba8)));
    if (texW > w) {
        edge_.resize(static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y) edge_[static_cast<std::size_t>(y)] = picture.at(w - 1, y);
        const SDL_Rect column{w, 0, 1, h};
        SDL_UpdateTexture(t, &column, edge_.data(), static_cast<int>(sizeof(Rgba8)));
    }
    if (texH > h) {
        edge_.assign(&picture.at(0, h - 1), &picture.at(0, h - 1) + w);
        edge_.push_back(picture.at(w - 1, h - 1));
        const SDL_Rect row{0, h, std::min(w + 1, texW), 1};
        SDL_UpdateTexture(t, &row, edge_.data(), row.w * static_cast<int>(sizeof(Rgba8)));
    }
    usedX = static_cast<float>(w) / static_cast<float>(texW);
    usedY = static_cast<float>(h) / static_cast<float>(texH);
    return toHandle(t);
}

void SdlDrawer::deleteTexture(TextureHandle texture) { SDL_DestroyTexture(toTexture(texture)); }

void SdlDrawer::prepare(const std::shared_ptr<const Bitmap>& bmp) { (void)atlas_->place(bmp); }

void SdlDrawer::draw(const DrawList& list, int width, int height) {
    atlas_->beginFrame();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, channel(list.clearColor.r), channel(list.clearColor.g),
                           channel(list.clearColor.b), 255);
    SDL_RenderClear(renderer_);
    const float sx = list.width > 0 ? static_cast<float>(width) / static_cast<float>(list.width) : 1.0f;
    const float sy = list.height > 0 ? static_cast<float>(height) / static_cast<float>(list.height) : 1.0f;
    batcher_.build(list, *atlas_);
    const std::vector<BatchVertex>& in = batcher_.vertices();
    verts_.resize(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const BatchVertex& v = in[i];
        verts_[i] =
            SDL_Vertex{{v.x * sx, v.y * sy}, {channel(v.r), channel(v.g), channel(v.b), channel(v.a)}, {v.u, v.v}};
    }
    lastDrawCalls_ = 0;
    for (const DrawBatch& b : batcher_.batches()) {
        SDL_Texture* tex = toTexture(b.texture);
        if (b.blend == BlendMode::Add) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_ADD);
        SDL_RenderGeometry(renderer_, tex, verts_.data() + b.firstVertex, static_cast<int>(b.vertexCount), nullptr, 0);
        if (b.blend == BlendMode::Add) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        ++lastDrawCalls_;
    }
    atlas_->endFrame();
}

void SdlDrawer::warmUp() {
    // Mesa's software driver builds a shader for each texture state and
    // blend mode the first time a draw uses it, tens of milliseconds each.
    // Every texture here has the state of a page (sides of powers of two,
    // linear filtering), so a page with each blend mode is all there is to
    // build. Zero alpha: nothing shows, yet the driver cannot know that when
    // it builds the shader.
    const TextureAtlas::Placement page = atlas_->solid();
    if (!page.texture) return;
    SDL_Texture* t = toTexture(page.texture);
    const SDL_Color none{255, 255, 255, 0};
    const SDL_Vertex tri[3] = {
        {{0, 0}, none, {page.u0, page.v0}}, {{8, 0}, none, {page.u0, page.v0}}, {{0, 8}, none, {page.u0, page.v0}}};
    for (SDL_BlendMode mode : {SDL_BLENDMODE_BLEND, SDL_BLENDMODE_ADD}) {
        SDL_SetTextureBlendMode(t, mode);
        SDL_RenderGeometry(renderer_, t, tri, 3, nullptr, 0);
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_RenderFlush(renderer_);
}

Bitmap drawWithSdlSoftware(const DrawList& list, std::string& error, bool batched) {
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
        SdlDrawer drawer(renderer, false, batched);
        drawer.draw(list, surface->w, surface->h);
        SDL_RenderFlush(renderer);
    }
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        std::memcpy(&out.at(0, y),
                    static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch,
                    static_cast<std::size_t>(surface->w) * sizeof(Rgba8));
    }
    SDL_UnlockSurface(surface);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    return out;
}

Bitmap drawWithSdlAccelerated(const DrawList& list, std::string& error, bool batched) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return {};
    }
    const int w = std::max(list.width, 1), h = std::max(list.height, 1);
    Bitmap out;
    SDL_Window* window = SDL_CreateWindow("", 0, 0, w, h, SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE) : nullptr;
    SDL_RendererInfo info{};
    SDL_Texture* target = nullptr;
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_ACCELERATED) == 0) {
        error = "no accelerated renderer";
    } else if (!(target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h)) ||
               SDL_SetRenderTarget(renderer, target) != 0) {
        error = std::string("cannot draw into a texture: ") + SDL_GetError();
    } else {
        SdlDrawer drawer(renderer, false, batched);
        drawer.draw(list, w, h);
        Bitmap read(w, h);
        if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, read.data(), w * 4) == 0) {
            out = std::move(read);
        } else {
            error = std::string("cannot read the frame back: ") + SDL_GetError();
        }
    }
    if (target) SDL_DestroyTexture(target);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return out;
}

}  // namespace th
