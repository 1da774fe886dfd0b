#include "platform/draw/Renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/draw/DrawList.h"
#include "platform/draw/Font.h"
#include "platform/draw/InstanceList.h"
#include "platform/draw/SpriteRenderer.h"
#include "platform/draw/WorldText.h"
#include "platform/resources/Resources.h"

namespace th {

Renderer::Renderer() : serial_(nextInstanceSerial()) { InstanceList<Renderer>::instance().add(this); }
Renderer::~Renderer() { InstanceList<Renderer>::instance().remove(this); }

void Renderer::drawLocalQuad(const WorldView& view, DrawList& list, std::shared_ptr<const Bitmap> texture, Color tint,
                             float x0, float y0, float x1, float y1, const float (&uv)[4]) const {
    // The object's transform as an affine map, from three points: exact for
    // any hierarchy of moves, turns and scales.
    const Transform& t = transform();
    Vec3 o = t.transformPoint({0, 0, 0});
    Vec3 ax = t.transformPoint({1, 0, 0}) - o;
    Vec3 ay = t.transformPoint({0, 1, 0}) - o;
    auto at = [&](float x, float y) { return view.toTarget(o + ax * x + ay * y); };
    // Corners: top left, top right, bottom right, bottom left of the picture.
    Vec2 pos[4] = {at(x0, y1), at(x1, y1), at(x1, y0), at(x0, y0)};
    float minX = pos[0].x, maxX = pos[0].x, minY = pos[0].y, maxY = pos[0].y;
    for (const Vec2& p : pos) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    if (maxX < 0 || maxY < 0 || minX > static_cast<float>(view.width) || minY > static_cast<float>(view.height)) return;
    Vec2 tex[4] = {{uv[0], uv[1]}, {uv[2], uv[1]}, {uv[2], uv[3]}, {uv[0], uv[3]}};
    list.addQuad(std::move(texture), tint, pos, tex);
}

void SpriteRenderer::draw(const WorldView& view, DrawList& list) const {
    if (!sprite || !sprite->texture || sprite->rect.w <= 0 || sprite->rect.h <= 0) return;
    Vec2 size = sprite->worldSize();
    float x0 = -sprite->pivot.x * size.x, x1 = x0 + size.x;
    float y0 = -sprite->pivot.y * size.y, y1 = y0 + size.y;
    // A flip mirrors the corners about the origin; each keeps its texture
    // coordinate, so the picture comes out mirrored.
    if (flipX) {
        x0 = -x0;
        x1 = -x1;
    }
    if (flipY) {
        y0 = -y0;
        y1 = -y1;
    }
    auto u = sprite->uv();
    float uv[4] = {u[0], u[1], u[2], u[3]};
    drawLocalQuad(view, list, sprite->texture, color * materialColor, x0, y0, x1, y1, uv);
}

namespace {

// Pixel sizes text is rasterised at: few enough to keep the cache small
// while a text's scale animates, close enough that a glyph is never shrunk
// by more than about a fifth (nearest sampling would drop thin strokes).
int rasterSizeFor(float pixels) {
    static const int kSizes[] = {4,  5,  6,  7,  8,  9,  10, 12, 14,  16,  18,  20,  24,  28,  32,
                                 36, 40, 48, 56, 64, 72, 80, 96, 112, 128, 144, 160, 192, 224, 256};
    for (int s : kSizes) {
        if (static_cast<float>(s) >= pixels) return s;
    }
    return 256;
}

}  // namespace

void WorldText::draw(const WorldView& view, DrawList& list) const {
    if (text.empty()) return;
    const Font* f = font ? font : Resources::font(Font::kDefaultFile, 32);
    if (f->path.empty()) return;
    TextCache& cache = TextCache::instance();
    int refSkip = cache.lineHeight(f->path, f->size);
    if (refSkip <= 0) return;
    // Rasterise near the size the text has on screen, not the font's own.
    float screenLine = size * std::abs(transform().lossyScale().y) * view.scale;
    if (screenLine < 0.5f) return;
    int px = rasterSizeFor(screenLine * static_cast<float>(f->size) / static_cast<float>(refSkip));
    auto bmp = cache.get({f->path, px, alignment, 0, text});
    int skip = cache.lineHeight(f->path, px);
    if (!bmp || bmp->empty() || skip <= 0) return;
    float k = size / static_cast<float>(skip);  // object units per text pixel
    float w = static_cast<float>(bmp->width()) * k, h = static_cast<float>(bmp->height()) * k;
    int a = static_cast<int>(anchor);
    float x0 = a % 3 == 0 ? 0 : (a % 3 == 1 ? -w * 0.5f : -w);
    float y1 = a / 3 == 0 ? 0 : (a / 3 == 1 ? h * 0.5f : h);
    float uv[4] = {0, 0, 1, 1};
    drawLocalQuad(view, list, bmp, color * materialColor, x0, y1 - h, x0 + w, y1, uv);
}

TH_COMPONENT(SpriteRenderer) {
    type.field("sprite", &SpriteRenderer::sprite)
        .field("color", &SpriteRenderer::color)
        .field("sortingOrder", &SpriteRenderer::sortingOrder)
        .field("flipX", &SpriteRenderer::flipX)
        .field("flipY", &SpriteRenderer::flipY)
        .field("materialColor", &SpriteRenderer::materialColor);
}

TH_COMPONENT(WorldText) {
    type.field("text", &WorldText::text)
        .field("font", &WorldText::font)
        .field("color", &WorldText::color)
        .field("size", &WorldText::size)
        .field("anchor", &WorldText::anchor)
        .field("alignment", &WorldText::alignment)
        .field("sortingOrder", &WorldText::sortingOrder)
        .field("materialColor", &WorldText::materialColor);
}

}  // namespace th
