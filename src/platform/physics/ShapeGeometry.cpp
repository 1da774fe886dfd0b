// Collider outlines to Box2D convex pieces: ear clipping, then greedy merging
// of neighbouring pieces while they stay convex and within Box2D's corner
// limit; a convex-hull fallback for outlines that cross themselves.
#include <algorithm>
#include <cmath>

#include "platform/physics/Physics2D_internal.h"

namespace th::detail {
namespace {

// Outlines are in world units of a few hundredths to a few hundred; these
// tolerances sit well below any feature a level author would draw.
constexpr float kSamePoint = 1e-6f;
constexpr float kMinArea = 1e-9f;
constexpr float kCollinear = 1e-9f;

float cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

float signedArea(const std::vector<Vec2>& p) {
    float a = 0;
    for (std::size_t i = 0, n = p.size(); i < n; ++i) {
        const Vec2 u = p[i], v = p[(i + 1) % n];
        a += u.x * v.y - v.x * u.y;
    }
    return a * 0.5f;
}

bool segmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    const float d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    auto onSegment = [](Vec2 p, Vec2 q, Vec2 r) {  // r on pq, given collinear
        return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
               r.y <= std::max(p.y, q.y);
    };
    return (d1 == 0 && onSegment(c, d, a)) || (d2 == 0 && onSegment(c, d, b)) || (d3 == 0 && onSegment(a, b, c)) ||
           (d4 == 0 && onSegment(a, b, d));
}

bool isSimple(const std::vector<Vec2>& p) {
    const std::size_t n = p.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            // Neighbouring edges share a corner; that is not a crossing.
            if (j == i + 1 || (i == 0 && j == n - 1)) continue;
            if (segmentsCross(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) return false;
        }
    }
    return true;
}

bool isConvex(const std::vector<Vec2>& p) {
    for (std::size_t i = 0, n = p.size(); i < n; ++i) {
        if (cross(p[i], p[(i + 1) % n], p[(i + 2) % n]) < -kCollinear) return false;
    }
    return true;
}

std::vector<Vec2> convexHull(std::vector<Vec2> p) {
    std::sort(p.begin(), p.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (p.size() < 3) return {};
    std::vector<Vec2> h(2 * p.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    h.resize(k - 1);
    return h;
}

// A convex outline of any size as fans of at most b2_maxPolygonVertices
// corners around its first corner.
void splitConvex(const std::vector<Vec2>& hull, std::vector<std::vector<Vec2>>& pieces) {
    const std::size_t n = hull.size();
    if (n < 3) return;
    const std::size_t step = b2_maxPolygonVertices - 2;
    for (std::size_t start = 1; start + 1 < n; start += step) {
        std::vector<Vec2> piece{hull[0]};
        for (std::size_t i = start; i <= std::min(start + step, n - 1); ++i) piece.push_back(hull[i]);
        pieces.push_back(std::move(piece));
    }
}

bool pointInTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

// Ear clipping of a simple counter-clockwise outline into index triangles.
bool triangulate(const std::vector<Vec2>& p, std::vector<std::vector<int>>& tris) {
    std::vector<int> ring(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) ring[i] = static_cast<int>(i);
    while (ring.size() > 3) {
        bool clipped = false;
        const std::size_t n = ring.size();
        for (std::size_t i = 0; i < n && !clipped; ++i) {
            const int ia = ring[(i + n - 1) % n], ib = ring[i], ic = ring[(i + 1) % n];
            const Vec2 a = p[ia], b = p[ib], c = p[ic];
            const float turn = cross(a, b, c);
            if (turn < -kCollinear) continue;  // reflex corner
            if (turn > kCollinear) {
                bool empty = true;
                for (int j : ring) {
                    if (j == ia || j == ib || j == ic) continue;
                    const Vec2 q = p[j];
                    // A corner touching the ear at one of its own points (a
                    // pinched outline) does not block it.
                    if ((q - a).sqrLength() < kSamePoint * kSamePoint ||
                        (q - b).sqrLength() < kSamePoint * kSamePoint || (q - c).sqrLength() < kSamePoint * kSamePoint)
                        continue;
                    if (pointInTriangle(q, a, b, c)) {
                        empty = false;
                        break;
                    }
                }
                if (!empty) continue;
                tris.push_back({ia, ib, ic});
            }
            // A straight corner is dropped without a triangle.
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
        }
        if (!clipped) return false;
    }
    if (cross(p[ring[0]], p[ring[1]], p[ring[2]]) > kCollinear) tris.push_back(ring);
    return true;
}

// Joins two index polygons that share an edge (a->b in one, b->a in the
// other) when the result is convex and small enough for Box2D.
bool tryMerge(const std::vector<int>& u, const std::vector<int>& v, const std::vector<Vec2>& p, std::vector<int>& out) {
    const std::size_t nu = u.size(), nv = v.size();
    if (nu + nv - 2 > static_cast<std::size_t>(b2_maxPolygonVertices)) return false;
    for (std::size_t i = 0; i < nu; ++i) {
        const int a = u[i], b = u[(i + 1) % nu];
        for (std::size_t j = 0; j < nv; ++j) {
            if (v[j] != b || v[(j + 1) % nv] != a) continue;
            out.clear();
            // u from b round to a, then v's corners strictly between a and b.
            for (std::size_t k = 0; k < nu; ++k) out.push_back(u[(i + 1 + k) % nu]);
            for (std::size_t k = 2; k < nv; ++k) out.push_back(v[(j + k) % nv]);
            std::vector<Vec2> pts(out.size());
            for (std::size_t k = 0; k < out.size(); ++k) pts[k] = p[static_cast<std::size_t>(out[k])];
            return isConvex(pts);
        }
    }
    return false;
}

}  // namespace

bool convexPieces(const std::vector<Vec2>& outline, std::vector<std::vector<Vec2>>& pieces) {
    pieces.clear();
    std::vector<Vec2> p;
    p.reserve(outline.size());
    for (Vec2 v : outline) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) return true;  // no shape; the caller warns
        if (p.empty() || (v - p.back()).sqrLength() >= kSamePoint * kSamePoint) p.push_back(v);
    }
    while (p.size() > 1 && (p.front() - p.back()).sqrLength() < kSamePoint * kSamePoint) p.pop_back();
    if (p.size() < 3) return true;
    // Crossings first: the two lobes of a bow tie cancel in the signed area.
    if (!isSimple(p)) {
        splitConvex(convexHull(p), pieces);
        return false;
    }
    const float area = signedArea(p);
    if (std::fabs(area) < kMinArea) return true;
    if (area < 0) std::reverse(p.begin(), p.end());

    std::vector<std::vector<int>> polys;
    if (!triangulate(p, polys)) {
        splitConvex(convexHull(p), pieces);
        return false;
    }
    // Greedy merging keeps the fixture count near the number of convex
    // parts a person would see, which keeps queries cheap.
    std::vector<int> merged;
    for (bool again = true; again;) {
        again = false;
        for (std::size_t i = 0; i < polys.size() && !again; ++i) {
            for (std::size_t j = i + 1; j < polys.size() && !again; ++j) {
                if (tryMerge(polys[i], polys[j], p, merged)) {
                    polys[i] = merged;
                    polys.erase(polys.begin() + static_cast<std::ptrdiff_t>(j));
                    again = true;
                }
            }
        }
    }
    for (const auto& poly : polys) {
        std::vector<Vec2> piece;
        for (int i : poly) piece.push_back(p[static_cast<std::size_t>(i)]);
        pieces.push_back(std::move(piece));
    }
    return true;
}

bool makePolygon(const std::vector<Vec2>& piece, b2PolygonShape& out) {
    const std::size_t n = piece.size();
    if (n < 3 || n > static_cast<std::size_t>(b2_maxPolygonVertices)) return false;
    if (signedArea(piece) < kMinArea) return false;
    b2Vec2 centroid(0, 0);
    float area = 0;
    const b2Vec2 ref(piece[0].x, piece[0].y);
    for (std::size_t i = 0; i < n; ++i) {
        const b2Vec2 a(piece[i].x, piece[i].y), b(piece[(i + 1) % n].x, piece[(i + 1) % n].y);
        b2Vec2 edge = b - a;
        const float len = edge.Length();
        if (len < kSamePoint) return false;
        out.m_vertices[i] = a;
        out.m_normals[i] = b2Vec2(edge.y / len, -edge.x / len);
        const float tri = 0.5f * b2Cross(a - ref, b - ref);
        area += tri;
        centroid += (tri / 3.0f) * (a - ref + b - ref);
    }
    out.m_count = static_cast<int32>(n);
    out.m_centroid = ref + (1.0f / area) * centroid;
    // Box2D gives polygons a skin for its contact solver; nothing is
    // simulated here, and without it point, circle and trigger tests agree.
    out.m_radius = 0.0f;
    return true;
}

}  // namespace th::detail
