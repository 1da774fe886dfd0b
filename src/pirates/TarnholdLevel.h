// TarnholdLevel: the defence map. Before the level's first frame it measures
// the sea from a boundary object, lays a mapSize x mapSize grid over it,
// probes every cell's lower-left corner for an obstacle on collision layer
// 11, marks the blocked cells (with a marker object each, made once the
// markers' parent is shown) and builds the level's A* path finder over the
// grid. Its object carries the tag "PathFinder", by which pirates and the
// defence camera find it. The grid is built once and never updated.
#pragma once

#include <array>
#include <memory>

#include "game/GamePlatform.h"
#include "pirates/PathfindingAStar.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Template.h"

class TarnholdLevel : public th::Component {
public:
    // --- fields, in data order ------------------------------------------------
    const th::Template* debugPrefab = nullptr;     // marker shown on every blocked cell
    th::Ref<th::GameObject> debugParent;           // parent of the markers
    th::Ref<th::GameObject> mapBoundary;           // the object whose drawn extent is the map
    game_platform::Bounds mapBounds;               // the map's extent, computed at start
    int mapSize = 128;                             // cells per side of the grid, 1 to kMaxMapSize
    static constexpr int kMaxMapSize = 1024;       // a million cells; the grid and the path finder grow with its square
    float fromX = 0;                               // world x of the grid's lower-left corner
    float fromY = 0;                               // world y of the grid's lower-left corner
    float xIncrement = 0;                          // width of one cell, world units
    float yIncrement = 0;                          // height of one cell, world units
    float mapBoundsX = 0;                          // grid width: xIncrement x mapSize
    float mapBoundsY = 0;                          // grid height: yIncrement x mapSize
    std::unique_ptr<PathfindingAStar> pathFinder;  // the path finder over the grid, made at start

    /// The grid, indexed [x][y]: 0 open, 1 blocked.
    const PathfindingAStar::Grid& grid() const { return map_; }

    /// The cell a world point lies in; points off the map fall into the
    /// nearest edge cell.
    std::array<int, 2> worldToCell(th::Vec3 point) const;
    /// The world point a cell stands for: its lower-left corner, z 0.
    th::Vec3 cellToWorld(int x, int y) const;

    void start() override;
    /// Makes the markers once their parent is shown.
    void update() override;

private:
    /// Measures the map and fills the grid.
    void getMapPaths();
    /// The drawn box of `obj`, or when it draws nothing wide, the box of its
    /// drawn descendants around its own position.
    game_platform::Bounds getBounds(const th::GameObject& obj) const;
    /// The world box of what `obj` draws; an empty box at the origin if nothing.
    game_platform::Bounds getRenderBounds(const th::GameObject& obj) const;

    /// One marker per blocked cell, under debugParent, in cell order (rows from y = 0).
    void makeMarkers();

    PathfindingAStar::Grid map_;   // [x][y]; the path finder holds it by reference
    bool markersPending_ = false;  // blocked cells wait for their markers
};
