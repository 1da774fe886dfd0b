#include "pirates/PathfindingAStar.h"

#include <gtest/gtest.h>

#include <deque>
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
    Grid grid(rows.front().size(), std::vector<int>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            const char c = rows[y][x];
            grid[x][y] = c == '.' ? 0 : (c >= '0' && c <= '9' ? c - '0' : 1);
        }
    }
    return grid;
}

Grid openGrid(int w, int h) { return Grid(static_cast<std::size_t>(w), std::vector<int>(static_cast<std::size_t>(h), 0)); }

// Steps of a shortest 4-connected path from the start (whatever it holds)
// through open cells to the target, or -1 when there is none.
int bfsDistance(const Grid& grid, int sx, int sy, int tx, int ty) {
    const int w = static_cast<int>(grid.size());
    const int h = static_cast<int>(grid[0].size());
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
            if (nx[i] < 0 || ny[i] < 0 || nx[i] >= w || ny[i] >= h || grid[nx[i]][ny[i]] != 0) continue;
            int& d = dist[static_cast<std::size_t>(nx[i] * h + ny[i])];
            if (d >= 0) continue;
            d = dist[static_cast<std::size_t>(x * h + y)] + 1;
            queue.emplace_back(nx[i], ny[i]);
        }
    }
    return -1;
}

// A path must start next to the start, step orthogonally through open cells
// and end on the target.
::testing::AssertionResult isValidPath(const Grid& grid, const Path& path, int sx, int sy, int tx, int ty) {
    int x = sx, y = sy;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto [cx, cy] = path[i];
        if (std::abs(cx - x) + std::abs(cy - y) != 1) return ::testing::AssertionFailure() << "step " << i << " is not orthogonal";
        if (grid[cx][cy] != 0) return ::testing::AssertionFailure() << "step " << i << " enters a blocked cell";
        x = cx;
        y = cy;
    }
    if (x != tx || y != ty) return ::testing::AssertionFailure() << "path does not end on the target";
    return ::testing::AssertionSuccess();
}

struct PathCase {
    const char* name;
    int w, h, sx, sy, tx, ty;
    Path expected;
};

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
        EXPECT_EQ(finder.pathLocation[7], 0);
    }
}

TEST(PathfindingAStar, EveryNonZeroValueBlocks) {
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
    Grid negative = openGrid(2, 1);
    negative[1][0] = -1;
    PathfindingAStar finder(negative);
    EXPECT_EQ(finder.FindPath(0, 0, 0, 1, 0), nonexistent);
}

TEST(PathfindingAStar, BlockedStartIsSearchedFromAllTheSame) {
    const Grid grid = gridFromRows({"#..", "...", "..."});
    PathfindingAStar finder(grid);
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

        ASSERT_EQ(finder.FindPath(3, 0, 0, 1, 1), found);
        const auto before = finder.GetPath(3);
        finder.xPath[3] = finder.yPath[3] = -5;
        EXPECT_EQ(finder.FindPath(131, c.sx, c.sy, c.tx, c.ty), nonexistent);
        EXPECT_EQ(finder.GetPath(3), before);
        EXPECT_EQ(finder.pathLength[3], c.pathLengthAfter);
        const bool blockedTarget = grid[c.tx][c.ty] != 0;
        EXPECT_EQ(finder.xPath[3], blockedTarget ? c.sx : -5);
        EXPECT_EQ(finder.yPath[3], blockedTarget ? c.sy : -5);
    }
}

TEST(PathfindingAStar, SlotIsTheIdModulo128) {
    const Grid grid = openGrid(6, 6);
    PathfindingAStar finder(grid);
    ASSERT_EQ(finder.FindPath(2, 0, 0, 3, 0), found);
    EXPECT_EQ(finder.GetPath(130), finder.GetPath(2));
    ASSERT_EQ(finder.FindPath(130, 0, 0, 0, 5), found);
    EXPECT_EQ(*finder.GetPath(2), (Path{{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}}));
    EXPECT_EQ(finder.GetPath(258), finder.GetPath(2));
    EXPECT_EQ(finder.pathLength[2], 5);
    EXPECT_EQ(finder.GetPath(1), nullptr);
    EXPECT_EQ(finder.GetPath(129), nullptr);
}

TEST(PathfindingAStar, HeldPathOutlivesLaterSearchesAndEndPathfinder) {
    const Grid grid = openGrid(4, 4);
    PathfindingAStar finder(grid);
    ASSERT_EQ(finder.FindPath(5, 0, 0, 3, 3), found);
    const auto held = finder.GetPath(5);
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
    EXPECT_EQ(PathfindingAStar(openGrid(128, 128)).openList.size(), 16386u);
}

TEST(PathfindingAStar, BadCallsAnswerNonexistentAndTouchNothing) {
    const Grid grid = openGrid(4, 3);
    PathfindingAStar finder(grid);
    const int calls[][5] = {
        {-1, 0, 0, 1, 1}, {0, -1, 0, 1, 1}, {0, 0, -1, 1, 1}, {0, 4, 0, 1, 1},
        {0, 0, 3, 1, 1},  {0, 0, 0, 4, 1},  {0, 0, 0, 1, 3},  {0, 0, 0, -1, 0},
    };
    for (const auto& c : calls) {
        EXPECT_EQ(finder.FindPath(c[0], c[1], c[2], c[3], c[4]), nonexistent);
    }
    EXPECT_EQ(finder.onClosedList, 10);
    EXPECT_EQ(finder.GetPath(-1), nullptr);
    EXPECT_THROW(PathfindingAStar(Grid{{0, 0}, {0}}), std::invalid_argument);
    const Grid empty;
    PathfindingAStar none(empty);
    EXPECT_EQ(none.FindPath(0, 0, 0, 0, 0), nonexistent);
}

TEST(PathfindingAStar, AgreesWithBreadthFirstSearchOnRandomGrids) {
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
            const int id = static_cast<int>(rng() % 400);
            const int sx = static_cast<int>(rng() % w), sy = static_cast<int>(rng() % h);
            const int tx = static_cast<int>(rng() % w), ty = static_cast<int>(rng() % h);
            SCOPED_TRACE(::testing::Message() << "grid " << g << " query " << q << ": (" << sx << "," << sy << ") -> (" << tx
                                              << "," << ty << ")");
            const auto before = finder.GetPath(id);
            const int result = finder.FindPath(id, sx, sy, tx, ty);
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
            ASSERT_NE(path, before);
            ASSERT_EQ(static_cast<int>(path->size()), distance);
            ASSERT_EQ(finder.pathLength[id % 128], distance);
            ASSERT_TRUE(isValidPath(grid, *path, sx, sy, tx, ty));
            ++foundCount;
        }
    }
    EXPECT_GT(foundCount, 3000);
    EXPECT_GT(missingCount, 1000);
}

}  // namespace
