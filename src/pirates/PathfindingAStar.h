// A* path finder over a square-celled grid, shared by every pirate on a
// defence map. Each requester owns a slot (its number modulo numberPeople)
// that keeps the last path found for it.
//
// Sections: path types, constants, construction, searches, working state.
#pragma once

#include <array>
#include <memory>
#include <vector>

class PathfindingAStar {
public:
    /// One grid cell as {x, y}.
    using Cell = std::array<int, 2>;
    /// Cells from the one after the start up to and including the target.
    using Path = std::vector<Cell>;
    /// A stored path. It is never changed once made, so a holder can keep
    /// reading it while later searches replace the slot's entry.
    using SharedPath = std::shared_ptr<const Path>;
    /// The grid type: grid[x][y], every column the same height; 0 is open,
    /// any other value is blocked.
    using Grid = std::vector<std::vector<int>>;

    static constexpr int numberPeople = 128;  // requester slots 0..127
    static constexpr int notStarted = 0;      // value pathLength/pathLocation are reset to
    static constexpr int found = 1;           // FindPath result: a path was found
    static constexpr int nonexistent = 2;     // FindPath result: no path
    static constexpr int walkable = 0;        // grid value of an open cell
    static constexpr int unwalkable = 1;      // grid value of a blocked cell (any non-zero blocks)

    /// Builds a path finder over `grid`, which is held by reference and must
    /// outlive this object and keep its cells unchanged: the open cells'
    /// connected regions are labelled here, once. Every working array is
    /// allocated here and never again. Throws std::invalid_argument if the columns differ in height or
    /// the grid has too many cells for int item numbers.
    explicit PathfindingAStar(const Grid& grid);

    PathfindingAStar(const PathfindingAStar&) = delete;
    PathfindingAStar& operator=(const PathfindingAStar&) = delete;

    /// Searches a shortest 4-connected path and stores it in slot
    /// pathfinderID % numberPeople. Returns found or nonexistent; a search
    /// that answers nonexistent leaves the slot's stored path as it was.
    /// Start equal to target answers nonexistent. Off-grid cells and negative
    /// ids answer nonexistent without touching any state. A target the start
    /// cannot reach (another region of open cells) is answered at once, with
    /// the same result and slot state as a search that explored everything.
    int FindPath(int pathfinderID, int startX, int startY, int targetX, int targetY);

    /// The path stored in slot pathfinderID % numberPeople, or null if the slot
    /// has never received one (or the id is negative).
    SharedPath GetPath(int pathfinderID) const;

    /// Forgets every stored path.
    void EndPathfinder();

    /// Index of cell (x, y) in the per-cell arrays (whichList, parentX,
    /// parentY, Gcost), which are [mapWidth + 1, mapHeight + 1] stored flat.
    int cellIndex(int x, int y) const { return x * (mapHeight + 1) + y; }

    // Working state, public so that tools and tests can inspect a search.
    // Writing to it from outside is not supported, except onClosedList.

    int onClosedList = 10;                           // closed mark of the latest search; its open mark is one less
    const int mapWidth;                              // cells along x (the grid's first dimension)
    const int mapHeight;                             // cells along y (the grid's second dimension)
    const Grid& walkability;                         // the grid passed at construction, [x][y]
    std::vector<int> openList;                       // w*h + 2: binary heap of item numbers, positions 1..n
    std::vector<int> whichList;                      // (w+1)*(h+1): per cell, open/closed mark of some search
    std::vector<int> openX;                          // w*h + 2: per item number, the item's cell x
    std::vector<int> openY;                          // w*h + 2: per item number, the item's cell y
    std::vector<int> parentX;                        // (w+1)*(h+1): per cell, x of the cell it was reached from
    std::vector<int> parentY;                        // (w+1)*(h+1): per cell, y of the cell it was reached from
    std::vector<int> Fcost;                          // w*h + 2: per item number, G + H
    std::vector<int> Gcost;                          // (w+1)*(h+1): per cell, cost from the start (10 per step)
    std::vector<int> Hcost;                          // w*h + 2: per item number, 10 x Manhattan distance to the target
    std::array<int, numberPeople + 1> pathLength{};  // per slot: steps of the last path found
    std::array<int, numberPeople + 1> pathLocation{};  // per slot: reset to 0 by every search
    std::array<SharedPath, numberPeople> pathBank{};   // per slot: last path found, null if none
    std::array<int, numberPeople + 1> xPath{};         // per slot: start x of a search refused for a blocked target
    std::array<int, numberPeople + 1> yPath{};         // per slot: start y of a search refused for a blocked target
    /// Answer unreachable targets from the region labels (true) or by a
    /// search that explores every reachable cell (false: the same answers,
    /// slower; for checks that the two agree).
    bool answerUnreachableAtOnce = true;

    /// Region of cell (x, y): open cells joined by 4-connected open cells
    /// share one number (0 and up); blocked cells read -1.
    int regionOf(int x, int y) const {
        return region_[static_cast<std::size_t>(x) * static_cast<std::size_t>(mapHeight) + static_cast<std::size_t>(y)];
    }

private:
    // Index of an open cell's entry in openList, so a cost update finds it at
    // once. Valid only for cells carrying the current search's open mark.
    std::vector<int> openItem_;      // (w+1)*(h+1): per cell, its item number in the latest search that opened it
    std::vector<int> heapPosition_;  // w*h + 2: per item number, its position in openList while it is there
    std::vector<int> region_;        // w*h: per cell [x * h + y], its region, -1 when blocked

    /// Whether a search from the start could open the target: the target's
    /// region is the start's, or, for a blocked start, one of its open
    /// neighbours' (a search steps off a blocked start, never onto one).
    bool canReach(int startX, int startY, int targetX, int targetY) const;
};
