#include "platform/ui/UiGraphic.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/TypeRegistry.h"
#include "platform/draw/DrawList.h"
#include "platform/draw/Font.h"
#include "platform/resources/Resources.h"

namespace th {
namespace {

struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // v0 is the top
    // Texture coordinate of a point given as 0..1 across the rectangle, y up.
    Vec2 at(float fx, float fy) const { return {lerp(u0, u1, fx), lerp(v1, v0, fy)}; }
};

UvRect uvOf(const Sprite* s) {
    if (!s) return {};
    auto u = s->uv();
    return {u[0], u[1], u[2], u[3]};
}

void addRect(const UiDrawContext& ctx, DrawList& list, std::shared_ptr<const Bitmap> tex, Color tint, UiRect r,
             UvRect uv) {
    Vec2 pos[4] = {ctx.target({r.min.x, r.max.y}), ctx.target(r.max), ctx.target({r.max.x, r.min.y}),
                   ctx.target(r.min)};
    Vec2 tc[4] = {{uv.u0, uv.v0}, {uv.u1, uv.v0}, {uv.u1, uv.v1}, {uv.u0, uv.v1}};
    list.addQuad(std::move(tex), tint, pos, tc);
}

// A straight fill: the first `amount` of the rectangle along x (axis 0) or
// y (axis 1), from its low side or, with `fromHigh`, its high side.
void addLinear(const UiDrawContext& ctx, DrawList& list, std::shared_ptr<const Bitmap> tex, Color tint, UiRect r,
               UvRect uv, float amount, int axis, bool fromHigh) {
    auto side = [axis](Vec2& v) -> float& { return axis == 0 ? v.x : v.y; };
    // Texture coordinates of the rectangle's low and high side on the axis
    // (v runs down, so y's low side is v1).
    float& uLow = axis == 0 ? uv.u0 : uv.v1;
    float& uHigh = axis == 0 ? uv.u1 : uv.v0;
    float lo = side(r.min), hi = side(r.max), tlo = uLow, thi = uHigh;
    if (fromHigh) {
        side(r.min) = hi - (hi - lo) * amount;
        uLow = lerp(thi, tlo, amount);
    } else {
        side(r.max) = lo + (hi - lo) * amount;
        uHigh = lerp(tlo, thi, amount);
    }
    addRect(ctx, list, std::move(tex), tint, r, uv);
}

// Where a ray from `c` (inside or on the edge of `r`) in direction `dir`
// leaves the rectangle. Direction parts below 1e-5 count as 0: a ray from
// a corner along an edge must not "leave" at once through that edge.
Vec2 exitPoint(const UiRect& r, Vec2 c, Vec2 dir) {
    constexpr float kTiny = 1e-5f;
    float t = 1e30f;
    if (dir.x > kTiny) t = std::min(t, (r.max.x - c.x) / dir.x);
    if (dir.x < -kTiny) t = std::min(t, (r.min.x - c.x) / dir.x);
    if (dir.y > kTiny) t = std::min(t, (r.max.y - c.y) / dir.y);
    if (dir.y < -kTiny) t = std::min(t, (r.min.y - c.y) / dir.y);
    if (t > 1e29f) t = 0;
    return c + dir * std::max(t, 0.0f);
}

// A radial fill as a triangle fan: the part of `r` swept from angle `start`
// by `sweep` degrees (negative: clockwise) around `c`.
void addRadial(const UiDrawContext& ctx, DrawList& list, std::shared_ptr<const Bitmap> tex, Color tint, const UiRect& r,
               const UvRect& uv, Vec2 c, float start, float sweep) {
    if (std::fabs(sweep) < 1e-4f) return;
    std::vector<float> angles{0.0f};
    // The rectangle's corners inside the sweep bend the outline.
    Vec2 corners[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
    for (const Vec2& k : corners) {
        Vec2 d = k - c;
        if (d.sqrLength() < 1e-12f) continue;
        float a = std::atan2(d.y, d.x) * kRadToDeg - start;
        float rel = sweep > 0 ? std::fmod(std::fmod(a, 360.0f) + 360.0f, 360.0f)
                              : -std::fmod(std::fmod(-a, 360.0f) + 360.0f, 360.0f);
        if (std::fabs(rel) > 1e-3f && std::fabs(rel) < std::fabs(sweep) - 1e-3f) angles.push_back(rel);
    }
    angles.push_back(sweep);
    std::sort(angles.begin(), angles.end(), [&](float x, float y) { return sweep > 0 ? x < y : x > y; });
    Vec2 size = r.size();
    auto vertex = [&](Vec2 p) {
        float fx = size.x > 0 ? (p.x - r.min.x) / size.x : 0, fy = size.y > 0 ? (p.y - r.min.y) / size.y : 0;
        return DrawVertex{ctx.target(p), uv.at(fx, fy)};
    };
    std::vector<DrawVertex> fan{vertex(c)};
    for (float a : angles) {
        float rad = (start + a) * kDegToRad;
        fan.push_back(vertex(exitPoint(r, c, {std::cos(rad), std::sin(rad)})));
    }
    list.addFan(std::move(tex), tint, fan);
}

}  // namespace

void UiImage::drawUi(const UiDrawContext& ctx, DrawList& list) const {
    const Sprite* s = activeSprite();
    std::shared_ptr<const Bitmap> tex = s ? s->texture : nullptr;
    if (s && !tex) return;  // a sprite whose picture is missing draws nothing
    Color tint = color * stateTint;
    UiRect r = ctx.rect;
    if (preserveAspect && s && s->rect.w > 0 && s->rect.h > 0) {
        float want = static_cast<float>(s->rect.w) / static_cast<float>(s->rect.h);
        Vec2 size = r.size(), c = r.centre();
        if (size.y > 0 && size.x / size.y > want) size.x = size.y * want;
        else if (want > 0) size.y = size.x / want;
        r = {c - size * 0.5f, c + size * 0.5f};
    }
    UvRect uv = uvOf(s);
    if (imageType == ImageType::Simple) {
        addRect(ctx, list, tex, tint, r, uv);
        return;
    }
    float amount = clamp01(fillAmount);
    if (amount <= 0) return;
    switch (fillMethod) {
        case FillMethod::Horizontal: addLinear(ctx, list, tex, tint, r, uv, amount, 0, fillOrigin == 1); return;
        case FillMethod::Vertical: addLinear(ctx, list, tex, tint, r, uv, amount, 1, fillOrigin == 1); return;
        case FillMethod::Radial90:
        case FillMethod::Radial180: {
            // The centre is a corner (90) or the middle of an edge (180); the
            // sweep covers the quarter or half facing into the rectangle.
            struct Origin {
                float x, y, inward;
            };
            static const Origin kCorners[4] = {{0, 0, 45}, {0, 1, -45}, {1, 1, -135}, {1, 0, 135}};
            static const Origin kEdges[4] = {{0.5f, 0, 90}, {0, 0.5f, 0}, {0.5f, 1, -90}, {1, 0.5f, 180}};
            bool quarter = fillMethod == FillMethod::Radial90;
            const Origin& o = (quarter ? kCorners : kEdges)[((fillOrigin % 4) + 4) % 4];
            float half = quarter ? 45.0f : 90.0f;
            Vec2 c{lerp(r.min.x, r.max.x, o.x), lerp(r.min.y, r.max.y, o.y)};
            float start = fillClockwise ? o.inward + half : o.inward - half;
            addRadial(ctx, list, tex, tint, r, uv, c, start, (fillClockwise ? -2 : 2) * half * amount);
            return;
        }
        case FillMethod::Radial360: {
            static const float kStart[4] = {-90, 180, 90, 0};
            int o = ((fillOrigin % 4) + 4) % 4;
            if (amount >= 1) {
                addRect(ctx, list, tex, tint, r, uv);
                return;
            }
            addRadial(ctx, list, tex, tint, r, uv, r.centre(), kStart[o], (fillClockwise ? -360.0f : 360.0f) * amount);
            return;
        }
    }
}

void UiText::drawUi(const UiDrawContext& ctx, DrawList& list) const {
    if (text.empty()) return;
    const Font* f = font ? font : Resources::font(Font::kDefaultFile, 32);
    if (f->path.empty()) return;
    float units = static_cast<float>(fontSize > 0 ? fontSize : f->size);
    int px = std::max(1, static_cast<int>(std::lround(units * ctx.canvasScale)));
    int a = static_cast<int>(alignment);
    TextAlign align = a % 3 == 0 ? TextAlign::Left : (a % 3 == 1 ? TextAlign::Center : TextAlign::Right);
    Vec2 size = ctx.rect.size();
    int wrapPx = wrap ? std::max(1, static_cast<int>(size.x * ctx.canvasScale)) : 0;
    auto bmp = TextCache::instance().get({f->path, px, align, wrapPx, text});
    if (!bmp || bmp->empty()) return;
    float w = static_cast<float>(bmp->width()) / ctx.canvasScale,
          h = static_cast<float>(bmp->height()) / ctx.canvasScale;
    const UiRect& r = ctx.rect;
    float x0 = a % 3 == 0 ? r.min.x : (a % 3 == 1 ? r.centre().x - w * 0.5f : r.max.x - w);
    float y1 = a / 3 == 0 ? r.max.y : (a / 3 == 1 ? r.centre().y + h * 0.5f : r.min.y + h);
    addRect(ctx, list, bmp, color * stateTint, {{x0, y1 - h}, {x0 + w, y1}}, {});
}

TH_COMPONENT(UiImage) {
    type.field("sprite", &UiImage::sprite)
        .field("overrideSprite", &UiImage::overrideSprite)
        .field("color", &UiImage::color)
        .field("raycastTarget", &UiImage::raycastTarget)
        .field("imageType", &UiImage::imageType)
        .field("fillMethod", &UiImage::fillMethod)
        .field("fillAmount", &UiImage::fillAmount)
        .field("fillOrigin", &UiImage::fillOrigin)
        .field("fillClockwise", &UiImage::fillClockwise)
        .field("preserveAspect", &UiImage::preserveAspect);
}

TH_COMPONENT(UiText) {
    type.field("text", &UiText::text)
        .field("font", &UiText::font)
        .field("fontSize", &UiText::fontSize)
        .field("color", &UiText::color)
        .field("alignment", &UiText::alignment)
        .field("wrap", &UiText::wrap)
        .field("raycastTarget", &UiText::raycastTarget);
}

}  // namespace th
