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

inline const Rgba8& texel(const Bitmap* tex, float u, float v) {
    if (!tex) return kWhite;
    int x = std::clamp(static_cast<int>(std::floor(u * static_cast<float>(tex->width()))), 0, tex->width() - 1);
    int y = std::clamp(static_cast<int>(std::floor(v * static_cast<float>(tex->height()))), 0, tex->height() - 1);
    return tex->at(x, y);
}

// First pixel whose centre lies at or beyond `edge`.
inline int firstCentre(float edge) { return static_cast<int>(std::ceil(edge - 0.5f)); }

void drawAxisAligned(const DrawList& list, const DrawCommand& cmd, Bitmap& target, float scale) {
    const DrawVertex& a = list.vertices[cmd.firstVertex];      // corner 0
    const DrawVertex& b = list.vertices[cmd.firstVertex + 1];  // corner 1 (same row as 0)
    const DrawVertex& d = list.vertices[cmd.firstVertex + 5];  // corner 3 (same column as 0)
    float ax = a.position.x * scale, ay = a.position.y * scale;
    float bx = b.position.x * scale, dy = d.position.y * scale;
    if (bx == ax || dy == ay) return;
    float dudx = (b.uv.x - a.uv.x) / (bx - ax);
    float dvdy = (d.uv.y - a.uv.y) / (dy - ay);
    int x0 = std::max(0, firstCentre(std::min(ax, bx)));
    int x1 = std::min(target.width(), firstCentre(std::max(ax, bx)));
    int y0 = std::max(0, firstCentre(std::min(ay, dy)));
    int y1 = std::min(target.height(), firstCentre(std::max(ay, dy)));
    if (x0 >= x1 || y0 >= y1) return;
    const Bitmap* tex = cmd.texture.get();
    FixedTint k = fixedTint(cmd.tint);
    for (int y = y0; y < y1; ++y) {
        float v = a.uv.y + (static_cast<float>(y) + 0.5f - ay) * dvdy;
        Rgba8* row = &target.at(0, y);
        if (!tex) {
            for (int x = x0; x < x1; ++x) shadeAndBlend(row[x], kWhite, k);
            continue;
        }
        int ty = std::clamp(static_cast<int>(std::floor(v * static_cast<float>(tex->height()))), 0, tex->height() - 1);
        const Rgba8* trow = &tex->at(0, ty);
        float tw = static_cast<float>(tex->width());
        int tmax = tex->width() - 1;
        float u = a.uv.x + (static_cast<float>(x0) + 0.5f - ax) * dudx;
        for (int x = x0; x < x1; ++x, u += dudx) {
            int tx = std::clamp(static_cast<int>(std::floor(u * tw)), 0, tmax);
            shadeAndBlend(row[x], trow[tx], k);
        }
    }
}

struct Edge {
    float a, b, c;  // a*x + b*y + c >= 0 inside
    bool topLeft;
};

void drawTriangle(const DrawVertex& v0, const DrawVertex& v1, const DrawVertex& v2, const Bitmap* tex,
                  const FixedTint& k, Bitmap& target, float scale) {
    Vec2 p[3] = {v0.position * scale, v1.position * scale, v2.position * scale};
    Vec2 uv[3] = {v0.uv, v1.uv, v2.uv};
    float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    if (std::fabs(area) < 1e-8f) return;
    if (area < 0) {  // one winding from here on
        std::swap(p[1], p[2]);
        std::swap(uv[1], uv[2]);
        area = -area;
    }
    // Edge i is opposite vertex i; the top-left rule keeps pixels on a shared
    // edge from being drawn twice (a quad's diagonal).
    Edge e[3];
    for (int i = 0; i < 3; ++i) {
        const Vec2& s = p[(i + 1) % 3];
        const Vec2& t = p[(i + 2) % 3];
        e[i].a = -(t.y - s.y);
        e[i].b = t.x - s.x;
        e[i].c = -(e[i].a * s.x + e[i].b * s.y);
        bool top = (t.y == s.y) && (t.x < s.x);
        bool left = t.y < s.y;
        e[i].topLeft = top || left;
    }
    float minX = std::min({p[0].x, p[1].x, p[2].x}), maxX = std::max({p[0].x, p[1].x, p[2].x});
    float minY = std::min({p[0].y, p[1].y, p[2].y}), maxY = std::max({p[0].y, p[1].y, p[2].y});
    int x0 = std::max(0, firstCentre(minX)), x1 = std::min(target.width(), firstCentre(maxX) + 1);
    int y0 = std::max(0, firstCentre(minY)), y1 = std::min(target.height(), firstCentre(maxY) + 1);
    float inv = 1.0f / area;
    for (int y = y0; y < y1; ++y) {
        float cy = static_cast<float>(y) + 0.5f;
        Rgba8* row = &target.at(0, y);
        for (int x = x0; x < x1; ++x) {
            float cx = static_cast<float>(x) + 0.5f;
            float w[3];
            bool inside = true;
            for (int i = 0; i < 3 && inside; ++i) {
                w[i] = e[i].a * cx + e[i].b * cy + e[i].c;
                inside = w[i] > 0 || (w[i] == 0 && e[i].topLeft);
            }
            if (!inside) continue;
            if (!tex) {
                shadeAndBlend(row[x], kWhite, k);
                continue;
            }
            float u = (w[0] * uv[0].x + w[1] * uv[1].x + w[2] * uv[2].x) * inv;
            float v = (w[0] * uv[0].y + w[1] * uv[1].y + w[2] * uv[2].y) * inv;
            shadeAndBlend(row[x], texel(tex, u, v), k);
        }
    }
}

}  // namespace

void rasterize(const DrawList& list, Bitmap& target, int scale) {
    target.fill(toRgba8(list.clearColor));
    const float s = static_cast<float>(std::max(scale, 1));
    for (const DrawCommand& cmd : list.commands) {
        if (cmd.vertexCount < 3 || cmd.firstVertex + cmd.vertexCount > list.vertices.size()) continue;
        if (cmd.texture && cmd.texture->empty()) continue;
        if (cmd.axisAligned && cmd.vertexCount == 6) {
            drawAxisAligned(list, cmd, target, s);
            continue;
        }
        FixedTint k = fixedTint(cmd.tint);
        for (std::uint32_t i = 0; i + 2 < cmd.vertexCount; i += 3) {
            const DrawVertex* v = &list.vertices[cmd.firstVertex + i];
            drawTriangle(v[0], v[1], v[2], cmd.texture.get(), k, target, s);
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
