/*
 * Divides the drawn extent of a boundary object into open and blocked cells and gives the result
 * to an A* path finder. start() sizes the grid, getMapPaths() measures the map and probes for
 * obstacles, and the path finder is constructed last, over cells that are already filled.
 * worldToCell() and cellToWorld() share the origin and increments set by that measurement. Markers
 * follow at once or from a later update(), depending on whether their parent is active.
 */
#include "pirates/TarnholdLevel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

TH_COMPONENT(TarnholdLevel) {
    type.field("debugPrefab", &TarnholdLevel::debugPrefab)
        .field("debugParent", &TarnholdLevel::debugParent)
        .field("mapBoundary", &TarnholdLevel::mapBoundary)
        .field("mapSize", &TarnholdLevel::mapSize)
        .field("fromX", &TarnholdLevel::fromX)
        .field("fromY", &TarnholdLevel::fromY)
        .field("xIncrement", &TarnholdLevel::xIncrement)
        .field("yIncrement", &TarnholdLevel::yIncrement)
        .field("mapBoundsX", &TarnholdLevel::mapBoundsX)
        .field("mapBoundsY", &TarnholdLevel::mapBoundsY);
}

namespace {

// Clamps to 0..size - 1. With increment 0.5 and size 128, offset 3.2 gives floor(6.4) = 6, offset
// -1 gives 0 and offset 100 gives 127.
int cellIndexAlong(float offset, float increment, int size) {
    if (!(increment > 0)) return 0;  // an unmeasured map has one usable cell
    const float cell = std::floor(offset / increment);
    // The negated test also sends NaN to cell 0, since NaN fails every ordered comparison.
    if (!(cell >= 0)) return 0;
    // Compared as float before the cast, because converting a float too large for int is
    // undefined.
    return cell >= static_cast<float>(size - 1) ? size - 1 : static_cast<int>(cell);
}

}  // namespace

void TarnholdLevel::start() {
    // Must precede the casts to size_t below, where a negative size would become a huge one.
    if (mapSize <= 0 || mapSize > kMaxMapSize) {
        th::logError("defence map \"" + gameObject()->name + "\": mapSize " + std::to_string(mapSize) +
                     " must be from 1 to " + std::to_string(kMaxMapSize) + "; no path finding on this map");
        return;
    }
    map_.assign(static_cast<std::size_t>(mapSize), std::vector<int>(static_cast<std::size_t>(mapSize), 0));
    getMapPaths();
    try {
        pathFinder = std::make_unique<PathfindingAStar>(map_);
    } catch (const std::invalid_argument& e) {
        th::logError("defence map \"" + gameObject()->name + "\": " + e.what() + "; no path finding on this map");
    }
}

void TarnholdLevel::getMapPaths() {
    th::GameObject* boundary = mapBoundary.get();
    // Leaving here skips markersPending_, so no markers are made, and the origin and increments
    // keep their loaded values.
    if (!boundary) {
        th::logError("defence map \"" + gameObject()->name + "\": no mapBoundary set; the grid stays open");
        return;
    }
    mapBounds = getBounds(*boundary);
    const th::Vec3 lo = mapBounds.min();
    const th::Vec3 hi = mapBounds.max();
    fromX = lo.x;
    fromY = lo.y;
    // Each axis is divided on its own, so cells need not be square: a 64 by 32 box with mapSize
    // 128 gives cells of 0.5 by 0.25.
    xIncrement = (hi.x - lo.x) / static_cast<float>(mapSize);
    yIncrement = (hi.y - lo.y) / static_cast<float>(mapSize);
    mapBoundsX = xIncrement * static_cast<float>(mapSize);
    mapBoundsY = yIncrement * static_cast<float>(mapSize);
    if (!(xIncrement > 0) || !(yIncrement > 0)) {
        th::logError("defence map \"" + gameObject()->name + "\": boundary \"" + boundary->name +
                     "\" draws nothing, itself or below it; the cells have no size");
    }

    for (int y = 0; y < mapSize; ++y) {
        for (int x = 0; x < mapSize; ++x) {
            auto& cell = map_[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
            cell = PathfindingAStar::walkable;
            // Only the lower-left corner is probed: an obstacle inside a cell
            // that misses the corner leaves the cell open.
            const th::Vec3 corner = cellToWorld(x, y);
            if (game_platform::pointBlocked(corner.xy(), game_platform::kObstacleMask))
                cell = PathfindingAStar::unwalkable;
        }
    }
    // Markers under a hidden parent would only cost the map's first frame
    // (thousands of objects nobody sees): they wait until it is shown.
    markersPending_ = debugPrefab != nullptr;
    th::GameObject* parent = debugParent.get();
    if (!parent || parent->activeInHierarchy()) makeMarkers();
}

void TarnholdLevel::update() {
    if (!markersPending_) return;
    th::GameObject* parent = debugParent.get();
    if (!parent || parent->activeInHierarchy()) makeMarkers();
}

void TarnholdLevel::makeMarkers() {
    // Cleared before the work, so update() returns at once from then on and the markers are made a
    // single time.
    markersPending_ = false;
    th::GameObject* parent = debugParent.get();
    for (int y = 0; y < mapSize; ++y) {
        for (int x = 0; x < mapSize; ++x) {
            if (map_[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] == PathfindingAStar::walkable) continue;
            th::GameObject* marker = th::instantiate(debugPrefab, cellToWorld(x, y), th::Quat::identity(),
                                                     parent ? &parent->transform() : nullptr);
            if (marker) marker->transform().setLocalScale({xIncrement, yIncrement, 5});
        }
    }
}

game_platform::Bounds TarnholdLevel::getRenderBounds(const th::GameObject& obj) const {
    game_platform::Bounds b;
    // Resets whatever a failed call left in b, because getBounds() reads zero width as nothing
    // drawn.
    if (!game_platform::drawnBounds(obj, b)) b = {};
    return b;
}

game_platform::Bounds TarnholdLevel::getBounds(const th::GameObject& obj) const {
    game_platform::Bounds b = getRenderBounds(obj);
    if (b.extents.x != 0) return b;
    // Starts as a point, so the object's own position is part of the result: at (0, 0) with one
    // child drawn from (2, 1) to (4, 3), the box runs from (0, 0) to (4, 3).
    b = {obj.transform().position(), {}};
    for (const th::GameObject* child : obj.children()) {
        game_platform::Bounds drawn;
        // A child that draws ends the descent there; its own children are not added.
        b.encapsulate(game_platform::drawnBounds(*child, drawn) ? drawn : getBounds(*child));
    }
    return b;
}

std::array<int, 2> TarnholdLevel::worldToCell(th::Vec3 point) const {
    // Keeps the upper clamp, size - 1, from going negative when mapSize is 0 or less.
    const int size = std::max(mapSize, 1);
    return {cellIndexAlong(point.x - fromX, xIncrement, size), cellIndexAlong(point.y - fromY, yIncrement, size)};
}

// Indices are not range-checked. With fromX -10 and xIncrement 0.5, x = 4 gives -8.
th::Vec3 TarnholdLevel::cellToWorld(int x, int y) const {
    return {fromX + xIncrement * static_cast<float>(x), fromY + yIncrement * static_cast<float>(y), 0};
}
