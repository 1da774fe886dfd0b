#include "platform/headless/SoftwareRenderer.h"

#include <algorithm>
#include <cmath>

namespace th {
namespace {

// Tint in 8.8 fixed point: 256 is 1.0. Colour channels may exceed 256 (a
// tint above 1 brightens up to white); alpha is limited to 0..256.
struct FixedTint {
    int r, g, b, a;
};

FixedTint fixedTint(const Color& c) {
    auto ch = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 64.0f) * 256.0f)); };
    return {ch(c.r), ch(c.g), ch(c.b), static_cast<int>(std::lround(clamp01(c.a) * 256.0f))};
}

constexpr Rgba8 kWhite{255, 255, 255, 255};

inline void shadeAndBlend(Rgba8& d, const Rgba8& t, const FixedTint& k) {
    if (t.a == 255 && k.a == 256 && k.r == 256 && k.g == 256 && k.b == 256) {  // the common case: copy
        d = t;
        return;
    }
    int sa = (t.a * k.a) >> 8;
    if (sa <= 0) return;
    int sr = std::min(255, (t.r * k.r) >> 8);
    int sg = std::min(255, (t.g * k.g) >> 8);
    int sb = std::min(255, (t.b * k.b) >> 8);
    if (sa >= 255) {
        d = {static_cast<std::uint8_t>(sr), static_cast<std::uint8_t>(sg), static_cast<std::uint8_t>(sb), 255};
        return;
    }
    int inv = 255 - sa;
    d.r = static_cast<std::uint8_t>((sr * sa + d.r * inv + 127) / 255);
    d.g = static_cast<std::uint8_t>((sg * sa + d.g * inv + 127) / 255);
    d.b = static_cast<std::uint8_t>((sb * sa + d.b * inv + 127) / 255);
    d.a = static_cast<std::uint8_t>(sa + (d.a * inv + 127) / 255);
}

// First pixel whose centre lies at or beyond `edge`.
inline int firstCentre(float edge) { return static_cast<int>(std::ceil(edge - 0.5f)); }

// A convex polygon drawn one row at a time. Each pixel whose centre lies
// inside is drawn once: spans include their left end and exclude their
// right end, rows likewise include the top and exclude the bottom, so
// neighbouring triangles of a fan never draw a shared edge twice. Texture
// coordinates are an affine function of the position (exact for triangles
// and for the parallelograms sprites and widgets make).
void drawConvex(const Vec2* p, const Vec2* uv, int n, const Bitmap* tex, const FixedTint& k, Bitmap& target) {
    float area2 = 0;  // twice the signed area: its sign is the winding
    for (int i = 0; i < n; ++i) {
        const Vec2 &a = p[i], &b = p[(i + 1) % n];
        area2 += a.x * b.y - b.x * a.y;
    }
    if (std::fabs(area2) < 1e-8f) return;
    const float s = area2 > 0 ? 1.0f : -1.0f;

    // Texture coordinates in texels: U = U0 + dUdx (x - x0) + dUdy (y - y0).
    float det = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    if (std::fabs(det) < 1e-12f) return;
    const float tw = tex ? static_cast<float>(tex->width()) : 1, th = tex ? static_cast<float>(tex->height()) : 1;
    auto grad = [&](float a0, float a1, float a2, float& dx, float& dy) {
        dx = ((a1 - a0) * (p[2].y - p[0].y) - (a2 - a0) * (p[1].y - p[0].y)) / det;
        dy = ((a2 - a0) * (p[1].x - p[0].x) - (a1 - a0) * (p[2].x - p[0].x)) / det;
    };
    float dUdx, dUdy, dVdx, dVdy;
    grad(uv[0].x * tw, uv[1].x * tw, uv[2].x * tw, dUdx, dUdy);
    grad(uv[0].y * th, uv[1].y * th, uv[2].y * th, dVdx, dVdy);

    float minY = p[0].y, maxY = p[0].y;
    for (int i = 1; i < n; ++i) {
        minY = std::min(minY, p[i].y);
        maxY = std::max(maxY, p[i].y);
    }
    const int y0 = std::max(0, firstCentre(minY)), y1 = std::min(target.height(), firstCentre(maxY));
    const int tmaxX = tex ? tex->width() - 1 : 0, tmaxY = tex ? tex->height() - 1 : 0;
    for (int y = y0; y < y1; ++y) {
        const float cy = static_cast<float>(y) + 0.5f;
        float lo = -1e30f, hi = 1e30f;
        bool empty = false;
        for (int i = 0; i < n && !empty; ++i) {
            const Vec2 &a = p[i], &b = p[(i + 1) % n];
            // Inside when s * ((b - a) x (X - a)) >= 0: linear in x, A x + B.
            float A = -(b.y - a.y) * s;
            float B = ((b.x - a.x) * (cy - a.y) + (b.y - a.y) * a.x) * s;
            if (A > 0) lo = std::max(lo, -B / A);
            else if (A < 0) hi = std::min(hi, -B / A);
            else if (B < 0 || (B == 0 && (b.x - a.x) * s <= 0)) empty = true;  // a row on a bottom edge is outside
        }
        if (empty) continue;
        const int x0 = std::max(0, lo < -1e29f ? 0 : firstCentre(lo));
        const int x1 = std::min(target.width(), hi > 1e29f ? target.width() : firstCentre(hi));
        if (x0 >= x1) continue;
        Rgba8* row = &target.at(0, y);
        if (!tex) {
            for (int x = x0; x < x1; ++x) shadeAndBlend(row[x], kWhite, k);
            continue;
        }
        const float fx = static_cast<float>(x0) + 0.5f - p[0].x, fy = cy - p[0].y;
        float U = uv[0].x * tw + dUdx * fx + dUdy * fy;
        float V = uv[0].y * th + dVdx * fx + dVdy * fy;
        // Truncation serves as floor below: anything under 0 is clamped to 0 anyway.
        if (dVdx == 0) {  // an unturned picture: one texture row per target row
            const Rgba8* trow = &tex->at(0, std::clamp(static_cast<int>(V), 0, tmaxY));
            for (int x = x0; x < x1; ++x, U += dUdx)
                shadeAndBlend(row[x], trow[std::clamp(static_cast<int>(U), 0, tmaxX)], k);
            continue;
        }
        for (int x = x0; x < x1; ++x, U += dUdx, V += dVdx) {
            int tx = std::clamp(static_cast<int>(U), 0, tmaxX);
            int ty = std::clamp(static_cast<int>(V), 0, tmaxY);
            shadeAndBlend(row[x], tex->at(tx, ty), k);
        }
    }
}

}  // namespace

void rasterize(const DrawList& list, Bitmap& target, int scale) {
    target.fill(toRgba8(list.clearColor));
    const float sc = static_cast<float>(std::max(scale, 1));
    for (const DrawCommand& cmd : list.commands) {
        if (cmd.vertexCount < 3 || cmd.firstVertex + cmd.vertexCount > list.vertices.size()) continue;
        if (cmd.texture && cmd.texture->empty()) continue;
        const FixedTint k = fixedTint(cmd.tint);
        const DrawVertex* v = &list.vertices[cmd.firstVertex];
        Vec2 pos[4], uv[4];
        if (cmd.quad && cmd.vertexCount == 6) {
            // Drawn whole, as one parallelogram (corner 3 is vertex 5).
            const int corner[4] = {0, 1, 2, 5};
            for (int i = 0; i < 4; ++i) {
                pos[i] = v[corner[i]].position * sc;
                uv[i] = v[corner[i]].uv;
            }
            drawConvex(pos, uv, 4, cmd.texture.get(), k, target);
            continue;
        }
        for (std::uint32_t i = 0; i + 2 < cmd.vertexCount; i += 3) {
            for (std::uint32_t j = 0; j < 3; ++j) {
                pos[j] = v[i + j].position * sc;
                uv[j] = v[i + j].uv;
            }
            drawConvex(pos, uv, 3, cmd.texture.get(), k, target);
        }
    }
    target.touch();
}

Bitmap rasterize(const DrawList& list, int scale) {
    scale = std::clamp(scale, 1, 16);
    Bitmap out(list.width * scale, list.height * scale);
    rasterize(list, out, scale);
    return out;
}

}  // namespace th
