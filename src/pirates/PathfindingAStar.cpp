#include "pirates/PathfindingAStar.h"

#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace {

constexpr int stepCost = 10;        // cost of one orthogonal step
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
      Hcost(openList.size()),
      openItem_(whichList.size()),
      heapPosition_(openList.size()),
      region_(static_cast<std::size_t>(mapWidth) * mapHeight, -1) {
    // Regions by flood fill over open cells, numbered in cell order.
    std::vector<int> stack;
    int next = 0;
    const auto at = [&](int x, int y) -> int& {
        return region_[static_cast<std::size_t>(x) * static_cast<std::size_t>(mapHeight) + static_cast<std::size_t>(y)];
    };
    for (int x = 0; x < mapWidth; ++x) {
        for (int y = 0; y < mapHeight; ++y) {
            if (at(x, y) >= 0 || walkability[x][y] != walkable) continue;
            const int label = next++;
            at(x, y) = label;
            stack.assign({x, y});
            while (!stack.empty()) {
                const int cy = stack.back();
                stack.pop_back();
                const int cx = stack.back();
                stack.pop_back();
                const int nx[4] = {cx, cx - 1, cx + 1, cx};
                const int ny[4] = {cy - 1, cy, cy, cy + 1};
                for (int i = 0; i < 4; ++i) {
                    if (nx[i] < 0 || ny[i] < 0 || nx[i] >= mapWidth || ny[i] >= mapHeight) continue;
                    if (at(nx[i], ny[i]) >= 0 || walkability[nx[i]][ny[i]] != walkable) continue;
                    at(nx[i], ny[i]) = label;
                    stack.push_back(nx[i]);
                    stack.push_back(ny[i]);
                }
            }
        }
    }
}

bool PathfindingAStar::canReach(int startX, int startY, int targetX, int targetY) const {
    const int target = regionOf(targetX, targetY);
    if (walkability[startX][startY] == walkable) return regionOf(startX, startY) == target;
    return (startY > 0 && regionOf(startX, startY - 1) == target) ||
           (startX > 0 && regionOf(startX - 1, startY) == target) ||
           (startX < mapWidth - 1 && regionOf(startX + 1, startY) == target) ||
           (startY < mapHeight - 1 && regionOf(startX, startY + 1) == target);
}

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
    // A search that cannot reach the target would close every reachable
    // cell and then answer nonexistent; the marks above are all it leaves
    // that anything reads.
    if (answerUnreachableAtOnce && !canReach(startX, startY, targetX, targetY)) return nonexistent;
    const int stride = mapHeight + 1;
    const int startCell = cellIndex(startX, startY);
    const int targetCell = cellIndex(targetX, targetY);

    // Plain pointers into the working arrays: through the vectors the
    // compiler would reload after every int store, since such a store might
    // land in one of this object's int fields.
    int* const heap = openList.data();
    int* const marks = whichList.data();
    int* const itemX = openX.data();
    int* const itemY = openY.data();
    int* const fromX = parentX.data();
    int* const fromY = parentY.data();
    int* const itemF = Fcost.data();
    int* const cellG = Gcost.data();
    int* const itemH = Hcost.data();
    int* const cellItem = openItem_.data();
    int* const position = heapPosition_.data();
    const Grid& grid = walkability;

    cellG[startCell] = 0;
    int numberOfOpenListItems = 1;
    heap[1] = 1;
    position[1] = 1;
    itemX[1] = startX;
    itemY[1] = startY;
    int newOpenListItemID = 0;  // the start leaves the heap before item 1 is handed out again

    // Heap moves keep the moving item in hand and shift the others past it;
    // the array ends as if the item had been swapped step by step. Every
    // write also records the item's position, which spares the cost update
    // below a search through the heap.
    const auto place = [&](int m, int item) {
        heap[m] = item;
        position[item] = m;
    };
    // A new item rises past equal costs, so the latest of several equal
    // items is taken first; an item whose cost fell rises only past dearer ones.
    const auto siftUp = [&](int m, int item, bool pastEqual) {
        const int f = itemF[item];
        while (m != 1 && (pastEqual ? f <= itemF[heap[m / 2]] : f < itemF[heap[m / 2]])) {
            place(m, heap[m / 2]);
            m /= 2;
        }
        place(m, item);
    };

    const auto visit = [&](int x, int y, int cell, int px, int py, int parentG) {
        if (marks[cell] == closedMark) return;
        if (grid[x][y] != walkable) return;
        const int g = parentG + stepCost;
        if (marks[cell] != onOpenList) {
            const int k = ++newOpenListItemID;
            itemX[k] = x;
            itemY[k] = y;
            cellItem[cell] = k;
            cellG[cell] = g;
            itemH[k] = stepCost * (std::abs(x - targetX) + std::abs(y - targetY));
            itemF[k] = g + itemH[k];
            fromX[cell] = px;
            fromY[cell] = py;
            siftUp(++numberOfOpenListItems, k, true);
            marks[cell] = onOpenList;
        } else if (g < cellG[cell]) {
            fromX[cell] = px;
            fromY[cell] = py;
            cellG[cell] = g;
            const int k = cellItem[cell];
            itemF[k] = g + itemH[k];
            siftUp(position[k], k, false);
        }
    };

    for (;;) {
        if (numberOfOpenListItems == 0) return nonexistent;

        const int px = itemX[heap[1]];
        const int py = itemY[heap[1]];
        const int parentCell = px * stride + py;
        marks[parentCell] = closedMark;

        // The last item takes the top and sinks. On equal costs it moves
        // down, and the right child wins over the left when both tie.
        const int n = --numberOfOpenListItems;
        const int last = heap[n + 1];
        const int f = itemF[last];
        int u = 1;
        for (;;) {
            int v = u;
            int vF = f;
            if (2 * u + 1 <= n) {
                const int leftF = itemF[heap[2 * u]];
                if (vF >= leftF) {
                    v = 2 * u;
                    vF = leftF;
                }
                if (vF >= itemF[heap[2 * u + 1]]) v = 2 * u + 1;
            } else if (2 * u <= n) {
                if (vF >= itemF[heap[2 * u]]) v = 2 * u;
            }
            if (v == u) break;
            place(u, heap[v]);
            u = v;
        }
        place(u, last);

        // Orthogonal neighbours only, in row-major order: above, left, right, below.
        const int parentG = cellG[parentCell];
        if (py > 0) visit(px, py - 1, parentCell - 1, px, py, parentG);
        if (px > 0) visit(px - 1, py, parentCell - stride, px, py, parentG);
        if (px < mapWidth - 1) visit(px + 1, py, parentCell + stride, px, py, parentG);
        if (py < mapHeight - 1) visit(px, py + 1, parentCell + 1, px, py, parentG);

        // The target counts as reached as soon as it is opened.
        if (marks[targetCell] == onOpenList) break;
    }

    // Every step adds stepCost to G along the parent chain, and closed cells
    // never change G, so the target's G gives the length without a walk.
    const int length = cellG[targetCell] / stepCost;
    pathLength[slot] = length;

    // Filled from the back, so the list runs from the start's neighbour to the target.
    auto path = std::make_shared<Path>(static_cast<std::size_t>(length));
    for (int x = targetX, y = targetY, i = length - 1; i >= 0; --i) {
        (*path)[static_cast<std::size_t>(i)] = {x, y};
        const int cell = x * stride + y;
        x = fromX[cell];
        y = fromY[cell];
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
