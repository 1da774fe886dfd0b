/*
 * Checks the path finder against hand-written paths, against two searches kept here, and against
 * itself with its shortcut for unreachable targets switched off. bfsDistance tells whether a path
 * exists and how long it must be, isValidPath checks that the steps are legal, and literalSearch
 * fixes the exact cells among equally short paths. Grids are indexed [x][y], column first. The
 * finder refers to the caller's grid instead of copying it, so the grid has to outlive the finder.
 */
#include "pirates/PathfindingAStar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Grid = PathfindingAStar::Grid;
using Path = PathfindingAStar::Path;

constexpr int found = PathfindingAStar::found;
constexpr int nonexistent = PathfindingAStar::nonexistent;

// Rows are given y = 0 first; '.' is 0, a digit is that value, anything else 1.
Grid gridFromRows(const std::vector<std::string>& rows) {
    // Rows are written line by line but stored by column, so the outer size is the row length.
    // There must be at least one row, and no row may be longer than the first, which sets the
    // width.
    Grid grid(rows.front().size(), std::vector<int>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            const char c = rows[y][x];
            grid[x][y] = c == '.' ? 0 : (c >= '0' && c <= '9' ? c - '0' : 1);
        }
    }
    return grid;
}

Grid openGrid(int w, int h) {
    return Grid(static_cast<std::size_t>(w), std::vector<int>(static_cast<std::size_t>(h), 0));
}

// Steps of a shortest 4-connected path from the start (whatever it holds)
// through open cells to the target, or -1 when there is none.
int bfsDistance(const Grid& grid, int sx, int sy, int tx, int ty) {
    const int w = static_cast<int>(grid.size());
    const int h = static_cast<int>(grid[0].size());
    // Distances double as visited marks: -1 means not reached yet. Cell (x, y) sits at x * h + y.
    std::vector<int> dist(static_cast<std::size_t>(w * h), -1);
    std::deque<std::pair<int, int>> queue{{sx, sy}};
    dist[static_cast<std::size_t>(sx * h + sy)] = 0;
    while (!queue.empty()) {
        auto [x, y] = queue.front();
        queue.pop_front();
        if (x == tx && y == ty) return dist[static_cast<std::size_t>(x * h + y)];
        const int nx[4] = {x, x - 1, x + 1, x};
        const int ny[4] = {y - 1, y, y, y + 1};
        for (int i = 0; i < 4; ++i) {
            // Only cells being entered are tested, so a blocked start can still be left, while a
            // blocked target never gets into the queue and ends as -1.
            if (nx[i] < 0 || ny[i] < 0 || nx[i] >= w || ny[i] >= h || grid[nx[i]][ny[i]] != 0) continue;
            int& d = dist[static_cast<std::size_t>(nx[i] * h + ny[i])];
            // Cells leave the queue in order of distance, so the first visit already holds the
            // shortest one.
            if (d >= 0) continue;
            d = dist[static_cast<std::size_t>(x * h + y)] + 1;
            queue.emplace_back(nx[i], ny[i]);
        }
    }
    return -1;
}

// The search exactly as the algorithm is written down: 3 x 3 neighbour scan,
// swap-based sifts, linear search of the heap on a cost update, a parent walk
// for the length. Fresh arrays per call, so no marks are needed. The finder
// must agree with it cell for cell, which pins the heap's tie-breaks.
std::optional<Path> literalSearch(const Grid& grid, int sx, int sy, int tx, int ty) {
    const int w = static_cast<int>(grid.size());
    const int h = static_cast<int>(grid[0].size());
    // Both refusals come before any search: a start equal to its target has no path here, not an
    // empty one.
    if ((sx == tx && sy == ty) || grid[tx][ty] != 0) return std::nullopt;
    const auto at = [h](int x, int y) { return static_cast<std::size_t>(x * h + y); };
    // The heap holds item numbers. Coordinates, F and H are looked up by item, whereas state, G
    // and parents are looked up by cell; mixing the two kinds of index would read the wrong entry.
    std::vector<int> heap(w * h + 2), ox(w * h + 2), oy(w * h + 2), fc(w * h + 2), hc(w * h + 2);
    std::vector<int> state(w * h, 0), gc(w * h, 0), parX(w * h), parY(w * h);  // state: 1 open, 2 closed
    const auto F = [&](int k) { return fc[heap[k]]; };
    // The start uses item 1 but is not counted in lastItem, so the first neighbour found reuses
    // item 1. That works because the start has been copied to px, py and taken off the heap by
    // then.
    int n = 1, lastItem = 0;
    heap[1] = 1;
    ox[1] = sx;
    oy[1] = sy;
    // Stops as soon as the target is opened, not when it is taken off the heap. The cell it is
    // reached from has H = 10, so the target's F of G + 10 equals that of the cell just taken,
    // which was the lowest.
    while (state[at(tx, ty)] != 1) {
        if (n == 0) return std::nullopt;
        const int px = ox[heap[1]], py = oy[heap[1]];
        state[at(px, py)] = 2;
        // The last entry replaces the top and sinks until neither child has an F as low as its
        // own; the loop ends when v stays at u.
        heap[1] = heap[n--];
        for (int v = 1, u = 0; u != v;) {
            u = v;
            if (2 * u + 1 <= n) {
                // Ties count as smaller, and the right child is compared last. With 40 in the
                // parent and in both children, the right child moves up. Changing either >= to >
                // would pick other cells among equals.
                if (F(u) >= F(2 * u)) v = 2 * u;
                if (F(v) >= F(2 * u + 1)) v = 2 * u + 1;
            } else if (2 * u <= n && F(u) >= F(2 * u)) {
                v = 2 * u;
            }
            std::swap(heap[u], heap[v]);
        }
        // Row by row, the usable neighbours come up in the order y - 1, x - 1, x + 1, y + 1. This
        // order decides which of several equal cells is added last.
        for (int y = py - 1; y <= py + 1; ++y) {
            for (int x = px - 1; x <= px + 1; ++x) {
                if (x < 0 || y < 0 || x >= w || y >= h || state[at(x, y)] == 2 || grid[x][y] != 0) continue;
                // Drops the four diagonals; the centre cell is already closed and was skipped
                // above.
                if (x != px && y != py) continue;
                const int g = gc[at(px, py)] + 10;
                if (state[at(x, y)] != 1) {
                    const int k = ++lastItem;
                    heap[++n] = k;
                    ox[k] = x;
                    oy[k] = y;
                    gc[at(x, y)] = g;
                    hc[k] = 10 * (std::abs(x - tx) + std::abs(y - ty));
                    fc[k] = g + hc[k];
                    parX[at(x, y)] = px;
                    parY[at(x, y)] = py;
                    // A new item also climbs past entries of equal F, so the latest of several
                    // equals ends up nearer the top.
                    for (int m = n; m != 1 && F(m) <= F(m / 2); m /= 2) std::swap(heap[m], heap[m / 2]);
                    state[at(x, y)] = 1;
                } else if (g < gc[at(x, y)]) {
                    parX[at(x, y)] = px;
                    parY[at(x, y)] = py;
                    gc[at(x, y)] = g;
                    // An open cell is in the heap exactly once, so this scan by coordinates finds
                    // its place and needs no bound.
                    int m = 1;
                    while (ox[heap[m]] != x || oy[heap[m]] != y) ++m;
                    fc[heap[m]] = g + hc[heap[m]];
                    // Here the comparison is strict, unlike the one for new items: an updated cell
                    // stays below entries of equal F.
                    for (; m != 1 && F(m) < F(m / 2); m /= 2) std::swap(heap[m], heap[m / 2]);
                }
            }
        }
    }
    Path path;
    // Walks the parents back from the target, which gives the path in reverse. The target is
    // included and the start is not.
    for (int x = tx, y = ty; x != sx || y != sy;) {
        path.push_back({x, y});
        // The parent's x waits in p because the lookup of its y still needs the old x.
        const int p = parX[at(x, y)];
        y = parY[at(x, y)];
        x = p;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// A path must start next to the start, step orthogonally through open cells
// and end on the target.
::testing::AssertionResult isValidPath(const Grid& grid, const Path& path, int sx, int sy, int tx, int ty) {
    int x = sx, y = sy;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto [cx, cy] = path[i];
        // A distance of exactly 1 rules out a repeated cell (0), a diagonal (2) and a jump. The
        // first step is measured from the start, which is not part of the path.
        if (std::abs(cx - x) + std::abs(cy - y) != 1)
            return ::testing::AssertionFailure() << "step " << i << " is not orthogonal";
        if (grid[cx][cy] != 0) return ::testing::AssertionFailure() << "step " << i << " enters a blocked cell";
        x = cx;
        y = cy;
    }
    // An empty path fails here unless the start is the target.
    if (x != tx || y != ty) return ::testing::AssertionFailure() << "path does not end on the target";
    return ::testing::AssertionSuccess();
}

// One search on an open grid; expected leaves out the start and ends with the target.
struct PathCase {
    const char* name;
    int w, h, sx, sy, tx, ty;
    Path expected;
};

// In the first case (1, 0) and (0, 1) both cost 10 + 30 = 40. (0, 1) is added second, climbs past
// its equal and is expanded first, so the path begins with it.
TEST(PathfindingAStar, OpenGridPathsFollowTheHeapTieBreaks) {
    const PathCase cases[] = {
        {"3x3 corner to corner", 3, 3, 0, 0, 2, 2, {{0, 1}, {0, 2}, {1, 2}, {2, 2}}},
        {"5x5 corner to corner", 5, 5, 0, 0, 4, 4, {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}},
        {"target right of start", 3, 3, 1, 1, 2, 1, {{2, 1}}},
        {"target above start", 3, 3, 1, 1, 1, 0, {{1, 0}}},
        {"back towards origin", 3, 3, 2, 2, 0, 0, {{1, 2}, {0, 2}, {0, 1}, {0, 0}}},
        {"along a 1-wide strip", 4, 1, 0, 0, 3, 0, {{1, 0}, {2, 0}, {3, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Grid grid = openGrid(c.w, c.h);
        PathfindingAStar finder(grid);
        ASSERT_EQ(finder.FindPath(7, c.sx, c.sy, c.tx, c.ty), found);
        ASSERT_NE(finder.GetPath(7), nullptr);
        EXPECT_EQ(*finder.GetPath(7), c.expected);
        EXPECT_EQ(finder.pathLength[7], static_cast<int>(c.expected.size()));
        // A found path is to be followed from its first cell.
        EXPECT_EQ(finder.pathLocation[7], 0);
    }
}

TEST(PathfindingAStar, EveryNonZeroValueBlocks) {
    // 'X' turns into 1 in gridFromRows, so the values tried are 1, 2 and 9.
    for (char value : {'1', '2', '9', 'X'}) {
        SCOPED_TRACE(std::string("blocking value ") + value);
        // A wall at x = 1 leaves only the top row through.
        const Grid grid = gridFromRows({std::string(".") + value + ".",  //
                                        std::string(".") + value + ".",  //
                                        "..."});
        PathfindingAStar finder(grid);
        ASSERT_EQ(finder.FindPath(0, 0, 0, 2, 0), found);
        EXPECT_EQ(*finder.GetPath(0), (Path{{0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}}));
        EXPECT_EQ(finder.FindPath(1, 0, 0, 1, 0), nonexistent);  // target on the wall
    }
    // gridFromRows cannot produce a negative value, so this one is set by hand.
    Grid negative = openGrid(2, 1);
    negative[1][0] = -1;
    PathfindingAStar finder(negative);
    EXPECT_EQ(finder.FindPath(0, 0, 0, 1, 0), nonexistent);
}

TEST(PathfindingAStar, BlockedStartIsSearchedFromAllTheSame) {
    const Grid grid = gridFromRows({"#..", "...", "..."});
    PathfindingAStar finder(grid);
    // The rule about open cells covers the cells stepped onto, not the start, which is blocked
    // here.
    ASSERT_EQ(finder.FindPath(0, 0, 0, 2, 0), found);
    EXPECT_EQ(*finder.GetPath(0), (Path{{1, 0}, {2, 0}}));
}

struct FailureCase {
    const char* name;
    int sx, sy, tx, ty;
    int pathLengthAfter;  // quick answers leave pathLength alone; a search that runs dry zeroes it
};

TEST(PathfindingAStar, FailedSearchesKeepTheSlotsOldPath) {
    // The target (4, 4) of the enclosed case is walled in by blocked cells.
    const Grid grid = gridFromRows({".....",  //
                                    ".....",  //
                                    "..#..",  //
                                    "...##",  //
                                    "...#."});
    // The first two cases are refused before a search; in the third the target is open but its
    // neighbours (3, 4) and (4, 3) are not.
    const FailureCase cases[] = {
        {"start equals target", 1, 1, 1, 1, 2},
        {"blocked target", 0, 1, 2, 2, 2},
        {"enclosed target", 0, 0, 4, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PathfindingAStar finder(grid);
        EXPECT_EQ(finder.FindPath(3, c.sx, c.sy, c.tx, c.ty), nonexistent);
        EXPECT_EQ(finder.GetPath(3), nullptr) << "a slot that never found a path has none";

        // Fills the slot with a path of 2 steps, which is the length the quick refusals must leave
        // standing.
        ASSERT_EQ(finder.FindPath(3, 0, 0, 1, 1), found);
        const auto before = finder.GetPath(3);
        // -5 is no cell of the grid, so it shows whether the next call writes to these fields.
        finder.xPath[3] = finder.yPath[3] = -5;
        // 131 % 128 = 3, so this call works on the slot filled above under another id.
        EXPECT_EQ(finder.FindPath(131, c.sx, c.sy, c.tx, c.ty), nonexistent);
        EXPECT_EQ(finder.GetPath(3), before);
        EXPECT_EQ(finder.pathLength[3], c.pathLengthAfter);
        // Only a blocked target stores the start as the slot's position; the other two failures
        // leave the -5 alone.
        const bool blockedTarget = grid[c.tx][c.ty] != 0;
        EXPECT_EQ(finder.xPath[3], blockedTarget ? c.sx : -5);
        EXPECT_EQ(finder.yPath[3], blockedTarget ? c.sy : -5);
    }
}

TEST(PathfindingAStar, SlotIsTheIdModulo128) {
    const Grid grid = openGrid(6, 6);
    PathfindingAStar finder(grid);
    ASSERT_EQ(finder.FindPath(2, 0, 0, 3, 0), found);
    // Ids 2, 130 and 258 all leave remainder 2 and share one path, so a search for one replaces
    // what the others read.
    EXPECT_EQ(finder.GetPath(130), finder.GetPath(2));
    ASSERT_EQ(finder.FindPath(130, 0, 0, 0, 5), found);
    EXPECT_EQ(*finder.GetPath(2), (Path{{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}}));
    EXPECT_EQ(finder.GetPath(258), finder.GetPath(2));
    EXPECT_EQ(finder.pathLength[2], 5);
    EXPECT_EQ(finder.GetPath(1), nullptr);
    // 129 maps to slot 1, which no search has filled.
    EXPECT_EQ(finder.GetPath(129), nullptr);
}

TEST(PathfindingAStar, HeldPathOutlivesLaterSearchesAndEndPathfinder) {
    const Grid grid = openGrid(4, 4);
    PathfindingAStar finder(grid);
    ASSERT_EQ(finder.FindPath(5, 0, 0, 3, 3), found);
    // A found search puts a new path object into the slot and leaves the old one unchanged. A
    // holder can go on reading its path after the slot has moved on or been emptied.
    const auto held = finder.GetPath(5);
    // Compared by content later, since an equal pointer alone would not show that the cells had
    // been altered in place.
    const Path copy = *held;
    ASSERT_EQ(finder.FindPath(5, 3, 3, 3, 2), found);
    EXPECT_NE(finder.GetPath(5), held);
    EXPECT_EQ(*held, copy);
    finder.EndPathfinder();
    EXPECT_EQ(finder.GetPath(5), nullptr);
    EXPECT_EQ(*held, copy);
    ASSERT_EQ(finder.FindPath(5, 0, 0, 1, 0), found) << "slots fill again after EndPathfinder";
}

TEST(PathfindingAStar, MarksAreResetOnlyAfterPassingOneMillion) {
    const Grid grid = openGrid(5, 5);
    struct MarkCase {
        int before, after;
    };
    // Each search raises the mark by 2, and the limit is tested before that. 1'000'000 is not
    // above it and goes on to 1'000'002, while 1'000'001 starts over and ends at 12, as the first
    // search of a new finder does from 10.
    for (const auto c : {MarkCase{999'999, 1'000'001}, MarkCase{1'000'000, 1'000'002}, MarkCase{1'000'001, 12}}) {
        SCOPED_TRACE(c.before);
        PathfindingAStar finder(grid);
        finder.onClosedList = c.before;
        // Cells stamped with the closed mark a cleared search uses: left in
        // place they would hide every neighbour, so only a real clear lets
        // the search through.
        std::fill(finder.whichList.begin(), finder.whichList.end(), 12);
        ASSERT_EQ(finder.FindPath(0, 0, 0, 4, 4), found);
        EXPECT_EQ(finder.onClosedList, c.after);
        EXPECT_EQ(finder.pathLength[0], 8);
        EXPECT_EQ(finder.whichList[finder.cellIndex(4, 4)], c.after - 1) << "target carries this search's open mark";
    }
}

TEST(PathfindingAStar, ArraysAreSizedFromTheGrid) {
    struct SizeCase {
        int w, h;
    };
    for (const auto c : {SizeCase{128, 128}, SizeCase{3, 5}}) {
        const Grid grid = openGrid(c.w, c.h);
        const PathfindingAStar finder(grid);
        EXPECT_EQ(finder.mapWidth, c.w);
        EXPECT_EQ(finder.mapHeight, c.h);
        EXPECT_EQ(&finder.walkability, &grid) << "the grid is held, not copied";
        // For 3 x 5 this makes 17 items and 4 x 6 = 24 cells. The arrays indexed by item and those
        // indexed by cell differ in size, so an index for one kind may not fit the other.
        const std::size_t items = static_cast<std::size_t>(c.w * c.h + 2);
        const std::size_t cells = static_cast<std::size_t>((c.w + 1) * (c.h + 1));
        for (const auto* a : {&finder.openList, &finder.openX, &finder.openY, &finder.Fcost, &finder.Hcost}) {
            EXPECT_EQ(a->size(), items);
        }
        for (const auto* a : {&finder.whichList, &finder.parentX, &finder.parentY, &finder.Gcost}) {
            EXPECT_EQ(a->size(), cells);
        }
        EXPECT_EQ(finder.onClosedList, 10);
    }
    // The temporary grid lives until the end of the whole expression, long enough for the finder
    // that refers to it.
    EXPECT_EQ(PathfindingAStar(openGrid(128, 128)).openList.size(), 16386u);
}

TEST(PathfindingAStar, BadCallsAnswerNonexistentAndTouchNothing) {
    const Grid grid = openGrid(4, 3);
    PathfindingAStar finder(grid);
    // Each row is id, start x, start y, target x, target y. On a 4 x 3 grid x ends at 3 and y at
    // 2, so 4 and 3 are the first values past the edge.
    const int calls[][5] = {
        {-1, 0, 0, 1, 1}, {0, -1, 0, 1, 1}, {0, 0, -1, 1, 1}, {0, 4, 0, 1, 1},
        {0, 0, 3, 1, 1},  {0, 0, 0, 4, 1},  {0, 0, 0, 1, 3},  {0, 0, 0, -1, 0},
    };
    for (const auto& c : calls) {
        EXPECT_EQ(finder.FindPath(c[0], c[1], c[2], c[3], c[4]), nonexistent);
    }
    // A search would have raised the mark from 10 to 12, so none was begun.
    EXPECT_EQ(finder.onClosedList, 10);
    EXPECT_EQ(finder.GetPath(-1), nullptr);
    // Columns of unequal height are refused at construction.
    EXPECT_THROW(PathfindingAStar(Grid{{0, 0}, {0}}), std::invalid_argument);
    const Grid empty;
    // A grid without columns can be constructed, but even (0, 0) lies outside it.
    PathfindingAStar none(empty);
    EXPECT_EQ(none.FindPath(0, 0, 0, 0, 0), nonexistent);
}

TEST(PathfindingAStar, RandomGridsGiveShortestPathsInTheHeapsOrder) {
    // The fixed seed repeats the same sequence of raw numbers on every run.
    std::mt19937 rng(20240607);
    int foundCount = 0, missingCount = 0;
    for (int g = 0; g < 300; ++g) {
        const int w = 1 + static_cast<int>(rng() % 24);
        const int h = 1 + static_cast<int>(rng() % 24);
        const double density = std::uniform_real_distribution<double>(0.0, 0.5)(rng);
        Grid grid = openGrid(w, h);
        for (auto& column : grid) {
            for (int& v : column) v = std::bernoulli_distribution(density)(rng) ? 1 + static_cast<int>(rng() % 3) : 0;
        }
        // One finder serves many searches, so stale marks of earlier ones are exercised.
        PathfindingAStar finder(grid);
        for (int q = 0; q < 40; ++q) {
            // Up to 400 ids share 128 slots, so later queries often meet a slot that already holds
            // a path.
            const int id = static_cast<int>(rng() % 400);
            const int sx = static_cast<int>(rng() % w), sy = static_cast<int>(rng() % h);
            const int tx = static_cast<int>(rng() % w), ty = static_cast<int>(rng() % h);
            SCOPED_TRACE(::testing::Message() << "grid " << g << " query " << q << ": (" << sx << "," << sy << ") -> ("
                                              << tx << "," << ty << ")");
            const auto before = finder.GetPath(id);
            const int result = finder.FindPath(id, sx, sy, tx, ty);
            // The breadth-first search would answer 0 for a start on its target, but the finder
            // refuses that, so it counts as unreachable here.
            const int distance = (sx == tx && sy == ty) ? -1 : bfsDistance(grid, sx, sy, tx, ty);
            if (distance < 0) {
                ASSERT_EQ(result, nonexistent);
                ASSERT_EQ(finder.GetPath(id), before);
                ++missingCount;
                continue;
            }
            ASSERT_EQ(result, found);
            const auto path = finder.GetPath(id);
            ASSERT_NE(path, nullptr);
            // Holding before keeps the old path alive, so a new path cannot turn up at the same
            // address and pass for the old one.
            ASSERT_NE(path, before);
            ASSERT_EQ(static_cast<int>(path->size()), distance);
            ASSERT_EQ(finder.pathLength[id % 128], distance);
            ASSERT_TRUE(isValidPath(grid, *path, sx, sy, tx, ty));
            // The reference search runs only once a path is known to exist and its length and
            // steps have been checked, so a mismatch here can only be a different choice among
            // shortest paths.
            const auto literal = literalSearch(grid, sx, sy, tx, ty);
            ASSERT_TRUE(literal.has_value());
            ASSERT_EQ(*path, *literal) << "same length, but the heap took cells in another order";
            ++foundCount;
        }
    }
    // Lower bounds over the 12,000 queries, so the test cannot pass with one of the two outcomes
    // hardly tried.
    EXPECT_GT(foundCount, 3000);
    EXPECT_GT(missingCount, 1000);
}

// The shortcut for unreachable targets against the full search it replaces,
// query for query on one pair of finders: same answers, same stored paths,
// same slot state and marks. The grids carry walled-off pockets and blocked
// starts, the cases where the two ways of answering could part.
TEST(PathfindingAStar, UnreachableTargetsAnswerAsTheFullSearchDoes) {
    std::mt19937 rng(424242);
    int unreachable = 0, blockedStarts = 0;
    for (int g = 0; g < 200; ++g) {
        // At least 2 cells each way; the pocket below needs 5.
        const int w = 2 + static_cast<int>(rng() % 30);
        const int h = 2 + static_cast<int>(rng() % 30);
        const double density = std::uniform_real_distribution<double>(0.0, 0.55)(rng);
        Grid grid = openGrid(w, h);
        for (auto& column : grid) {
            for (int& v : column) v = std::bernoulli_distribution(density)(rng) ? 1 + static_cast<int>(rng() % 3) : 0;
        }
        // A walled pocket with open water inside, where the grid is big enough.
        if (w >= 5 && h >= 5) {
            // px is at most w - 5, so the pocket's last column px + 4 still lies in the grid; the
            // same holds for py and h.
            const int px = static_cast<int>(rng() % static_cast<unsigned>(w - 4)),
                      py = static_cast<int>(rng() % static_cast<unsigned>(h - 4));
            // Draws a 5 x 5 ring of blocked cells and clears the 3 x 3 inside, whatever the random
            // fill had put there. Later queries can start or end in it.
            for (int x = px; x < px + 5; ++x) {
                for (int y = py; y < py + 5; ++y)
                    grid[x][y] = (x == px || y == py || x == px + 4 || y == py + 4) ? 1 : 0;
            }
        }
        PathfindingAStar fast(grid);
        PathfindingAStar full(grid);
        // This finder has to run each such search until it is dry, which makes it the reference
        // for the other one.
        full.answerUnreachableAtOnce = false;
        for (int q = 0; q < 60; ++q) {
            const int id = static_cast<int>(rng() % 300);
            const int sx = static_cast<int>(rng() % w), sy = static_cast<int>(rng() % h);
            const int tx = static_cast<int>(rng() % w), ty = static_cast<int>(rng() % h);
            SCOPED_TRACE(::testing::Message() << "grid " << g << " query " << q << ": (" << sx << "," << sy << ") -> ("
                                              << tx << "," << ty << ")");
            const auto before = fast.GetPath(id);
            const int a = fast.FindPath(id, sx, sy, tx, ty);
            const int b = full.FindPath(id, sx, sy, tx, ty);
            ASSERT_EQ(a, b);
            const auto pa = fast.GetPath(id), pb = full.GetPath(id);
            // Each finder owns its paths, so the pointers can only be compared for being null and
            // the cells by content.
            ASSERT_EQ(pa == nullptr, pb == nullptr);
            if (pa) {
                ASSERT_EQ(*pa, *pb);
            }
            if (a == nonexistent) {
                ASSERT_EQ(pa, before) << "a refused search keeps the slot's path";
            }
            const int slot = id % PathfindingAStar::numberPeople;
            ASSERT_EQ(fast.pathLength[slot], full.pathLength[slot]);
            ASSERT_EQ(fast.pathLocation[slot], full.pathLocation[slot]);
            ASSERT_EQ(fast.xPath[slot], full.xPath[slot]);
            ASSERT_EQ(fast.yPath[slot], full.yPath[slot]);
            // The shortcut has to move the mark on as a full search would, or the two finders
            // would drift apart in later queries.
            ASSERT_EQ(fast.onClosedList, full.onClosedList);
            // Leaves out the queries refused before a search, since the shortcut makes no
            // difference to those.
            const bool searched = !(sx == tx && sy == ty) && grid[tx][ty] == 0;
            if (searched && a == nonexistent) ++unreachable;
            if (searched && grid[sx][sy] != 0) ++blockedStarts;
        }
    }
    // Both special cases must occur often enough for the comparison to mean something.
    EXPECT_GT(unreachable, 1000);
    EXPECT_GT(blockedStarts, 300);
}

TEST(PathfindingAStar, RegionsJoinFourConnectedOpenCells) {
    // x runs along a row; '#' blocks. The open cell (2, 2) touches both
    // regions only diagonally, so it stands alone.
    const Grid grid = gridFromRows({
        "..#.",
        "..#.",
        "##.#",
    });
    const PathfindingAStar finder(grid);
    EXPECT_EQ(finder.regionOf(0, 0), finder.regionOf(1, 1));
    EXPECT_EQ(finder.regionOf(3, 0), finder.regionOf(3, 1));
    // Region numbers are only compared with each other; apart from -1 for a blocked cell, no
    // particular value is expected.
    EXPECT_NE(finder.regionOf(0, 0), finder.regionOf(3, 0));
    EXPECT_NE(finder.regionOf(2, 2), finder.regionOf(1, 1));
    EXPECT_NE(finder.regionOf(2, 2), finder.regionOf(3, 1));
    EXPECT_EQ(finder.regionOf(2, 0), -1);
    // A second finder, because FindPath changes its object and the first one is const.
    PathfindingAStar search(grid);
    // A blocked start steps off onto open neighbours: (2, 1) reaches both sides.
    EXPECT_EQ(search.FindPath(0, 2, 1, 0, 0), found);
    EXPECT_EQ(search.FindPath(0, 2, 1, 3, 0), found);
    EXPECT_EQ(search.FindPath(0, 0, 0, 3, 0), nonexistent);
    // All the orthogonal neighbours of (2, 2) are blocked, so even an open start gets nowhere.
    EXPECT_EQ(search.FindPath(0, 2, 2, 0, 0), nonexistent);
}

}  // namespace
