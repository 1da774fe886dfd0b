#include "pirates/PathfindingAStar.h"

#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace {

constexpr int stepCost = 10;       // cost of one orthogonal step
constexpr int markLimit = 1000000;  // marks above this trigger a full clear of whichList
constexpr int firstMark = 10;       // onClosedList after construction and after a clear

int gridWidth(const PathfindingAStar::Grid& grid) {
    if (grid.size() > static_cast<std::size_t>(INT_MAX)) throw std::invalid_argument("PathfindingAStar: grid too wide");
    return static_cast<int>(grid.size());
}

int gridHeight(const PathfindingAStar::Grid& grid) {
    if (grid.empty()) return 0;
    const std::size_t h = grid.front().size();
    for (const auto& column : grid) {
        if (column.size() != h) {
            throw std::invalid_argument("PathfindingAStar: every grid column must have the same height");
        }
    }
    // Item numbers and heap positions are ints and the per-item arrays hold
    // w*h + 2 entries, so the cell count must leave that much headroom.
    if (h != 0 && grid.size() > static_cast<std::size_t>(INT_MAX - 2) / h) {
        throw std::invalid_argument("PathfindingAStar: grid has too many cells");
    }
    return static_cast<int>(h);
}

}  // namespace

PathfindingAStar::PathfindingAStar(const Grid& grid)
    : mapWidth(gridWidth(grid)),
      mapHeight(gridHeight(grid)),
      walkability(grid),
      openList(static_cast<std::size_t>(mapWidth) * mapHeight + 2),
      whichList(static_cast<std::size_t>(mapWidth + 1) * (mapHeight + 1)),
      openX(openList.size()),
      openY(openList.size()),
      parentX(whichList.size()),
      parentY(whichList.size()),
      Fcost(openList.size()),
      Gcost(whichList.size()),
      Hcost(openList.size()) {}

int PathfindingAStar::FindPath(int pathfinderID, int startX, int startY, int targetX, int targetY) {
    // Guards against calls the game never makes; without them the arrays
    // below would be indexed out of range.
    if (pathfinderID < 0) return nonexistent;
    if (startX < 0 || startY < 0 || startX >= mapWidth || startY >= mapHeight) return nonexistent;
    if (targetX < 0 || targetY < 0 || targetX >= mapWidth || targetY >= mapHeight) return nonexistent;

    const int slot = pathfinderID % numberPeople;

    if (startX == targetX && startY == targetY) {
        // pathLocation is never raised, so this answers nonexistent.
        return pathLocation[slot] > 0 ? found : nonexistent;
    }
    if (walkability[targetX][targetY] != walkable) {
        xPath[slot] = startX;
        yPath[slot] = startY;
        return nonexistent;
    }

    // Fresh marks per search spare clearing whichList; only when the marks
    // grow large is it cleared, so old marks can never equal new ones.
    if (onClosedList > markLimit) {
        for (int x = 0; x < mapWidth; ++x) {
            for (int y = 0; y < mapHeight; ++y) whichList[cellIndex(x, y)] = 0;
        }
        onClosedList = firstMark;
    }
    const int onOpenList = onClosedList + 1;
    onClosedList += 2;
    const int closedMark = onClosedList;

    pathLength[slot] = notStarted;
    pathLocation[slot] = notStarted;
    const int startCell = cellIndex(startX, startY);
    const int targetCell = cellIndex(targetX, targetY);
    Gcost[startCell] = 0;

    int numberOfOpenListItems = 1;
    openList[1] = 1;
    openX[1] = startX;
    openY[1] = startY;
    int newOpenListItemID = 0;  // the start leaves the heap before item 1 is handed out again

    // F of the item at heap position k.
    const auto F = [this](int k) { return Fcost[openList[k]]; };

    for (;;) {
        if (numberOfOpenListItems == 0) return nonexistent;

        const int px = openX[openList[1]];
        const int py = openY[openList[1]];
        const int parentCell = cellIndex(px, py);
        whichList[parentCell] = closedMark;
        openList[1] = openList[numberOfOpenListItems];
        --numberOfOpenListItems;

        // Sift down. On equal costs the parent moves down, and the right
        // child wins over the left when both tie.
        for (int v = 1;;) {
            const int u = v;
            if (2 * u + 1 <= numberOfOpenListItems) {
                if (F(u) >= F(2 * u)) v = 2 * u;
                if (F(v) >= F(2 * u + 1)) v = 2 * u + 1;
            } else if (2 * u <= numberOfOpenListItems) {
                if (F(u) >= F(2 * u)) v = 2 * u;
            }
            if (u == v) break;
            std::swap(openList[u], openList[v]);
        }

        // Orthogonal neighbours in row-major order: above, left, right, below.
        static constexpr int stepX[4] = {0, -1, 1, 0};
        static constexpr int stepY[4] = {-1, 0, 0, 1};
        const int parentG = Gcost[parentCell];
        for (int i = 0; i < 4; ++i) {
            const int x = px + stepX[i];
            const int y = py + stepY[i];
            if (x < 0 || y < 0 || x >= mapWidth || y >= mapHeight) continue;
            const int cell = cellIndex(x, y);
            if (whichList[cell] == closedMark) continue;
            if (walkability[x][y] != walkable) continue;

            if (whichList[cell] != onOpenList) {
                const int k = ++newOpenListItemID;
                const int m0 = ++numberOfOpenListItems;
                openList[m0] = k;
                openX[k] = x;
                openY[k] = y;
                Gcost[cell] = parentG + stepCost;
                Hcost[k] = stepCost * (std::abs(x - targetX) + std::abs(y - targetY));
                Fcost[k] = Gcost[cell] + Hcost[k];
                parentX[cell] = px;
                parentY[cell] = py;
                // Sift up; a newcomer rises past equal costs, so the latest
                // of several equal items is taken first.
                for (int m = m0; m != 1 && F(m) <= F(m / 2); m /= 2) std::swap(openList[m], openList[m / 2]);
                whichList[cell] = onOpenList;
            } else {
                const int g = parentG + stepCost;
                if (g < Gcost[cell]) {
                    parentX[cell] = px;
                    parentY[cell] = py;
                    Gcost[cell] = g;
                    int m = 1;
                    while (m <= numberOfOpenListItems && (openX[openList[m]] != x || openY[openList[m]] != y)) ++m;
                    if (m > numberOfOpenListItems) continue;  // cannot happen: open cells are in the heap
                    Fcost[openList[m]] = g + Hcost[openList[m]];
                    for (; m != 1 && F(m) < F(m / 2); m /= 2) std::swap(openList[m], openList[m / 2]);
                }
            }
        }

        // The target counts as reached as soon as it is opened.
        if (whichList[targetCell] == onOpenList) break;
    }

    int length = 0;
    for (int x = targetX, y = targetY; x != startX || y != startY;) {
        const int cell = cellIndex(x, y);
        x = parentX[cell];
        y = parentY[cell];
        ++length;
    }
    pathLength[slot] = length;

    // Filled from the back, so the list runs from the start's neighbour to the target.
    auto path = std::make_shared<Path>(static_cast<std::size_t>(length));
    for (int x = targetX, y = targetY, i = length - 1; i >= 0; --i) {
        (*path)[static_cast<std::size_t>(i)] = {x, y};
        const int cell = cellIndex(x, y);
        x = parentX[cell];
        y = parentY[cell];
    }
    pathBank[static_cast<std::size_t>(slot)] = std::move(path);
    return found;
}

PathfindingAStar::SharedPath PathfindingAStar::GetPath(int pathfinderID) const {
    if (pathfinderID < 0) return nullptr;
    return pathBank[static_cast<std::size_t>(pathfinderID % numberPeople)];
}

void PathfindingAStar::EndPathfinder() {
    for (auto& path : pathBank) path.reset();
}
