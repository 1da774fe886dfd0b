// Path finding on 128 x 128 grids: the game's A* path finder against
// Boost.Graph's astar_search over the same grid and costs, and against a plain
// breadth-first search with preallocated arrays (the floor for uniform costs).
//
// Six generated grids. Every grid has two walled-off lagoons, one in the
// lower-left and one in the upper-right corner. Nine searches in ten run
// between far-apart cells (a start in the lower-left 16 x 16 corner, a target
// in the upper-right one, connected through open water); every tenth cannot
// be answered: it starts in the lower-left lagoon or targets the upper-right
// one, as a pirate walled in or a treasure walled off does.
// Setup checks that all three agree on every answer before timing. After the
// runs the program prints each contender's geometric mean over the grids.
//
// Sections: grids, query pairs, breadth-first floor, Boost.Graph, benchmarks,
// geometric means.
#include "pirates/PathfindingAStar.h"

#include <benchmark/benchmark.h>
#include <boost/graph/astar_search.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/property_map/property_map.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr int side = 128;
constexpr int cellCount = side * side;
constexpr int stepCost = 10;
constexpr int pairCount = 70;  // searches per grid, every tenth unreachable
constexpr int unreachableEvery = 10;
constexpr int cornerSize = 16;
// The lagoons: open squares of lagoonSize cells inside a one-cell wall, at
// lagoonInset cells from the lower-left and the upper-right corner.
constexpr int lagoonSize = 6;
constexpr int lagoonInset = 4;

using Grid = PathfindingAStar::Grid;

enum class Terrain { Open, Random25, Maze, Islands, Rooms, Serpentine };

// --- grids ---

Grid makeGrid(Terrain terrain) {
    Grid grid(side, std::vector<int>(side, 0));
    std::mt19937 rng(12345);
    switch (terrain) {
        case Terrain::Open: break;
        case Terrain::Random25: {
            std::bernoulli_distribution blocked(0.25);
            for (auto& column : grid) {
                for (int& v : column) v = blocked(rng) ? 1 : 0;
            }
            break;
        }
        case Terrain::Maze: {
            // A perfect maze carved between rooms on odd coordinates: every
            // pair of rooms is joined by exactly one corridor, so far-apart
            // pairs take long detours.
            for (auto& column : grid) std::fill(column.begin(), column.end(), 1);
            constexpr int rooms = (side - 1) / 2;  // rooms per side, at 2i + 1
            std::vector<char> seen(rooms * rooms, 0);
            std::vector<std::pair<int, int>> stack{{0, 0}};
            seen[0] = 1;
            grid[1][1] = 0;
            while (!stack.empty()) {
                auto [i, j] = stack.back();
                std::array<std::pair<int, int>, 4> next{};
                int count = 0;
                const int di[4] = {1, -1, 0, 0};
                const int dj[4] = {0, 0, 1, -1};
                for (int d = 0; d < 4; ++d) {
                    const int ni = i + di[d], nj = j + dj[d];
                    if (ni >= 0 && nj >= 0 && ni < rooms && nj < rooms && !seen[ni * rooms + nj])
                        next[count++] = {ni, nj};
                }
                if (count == 0) {
                    stack.pop_back();
                    continue;
                }
                auto [ni, nj] = next[rng() % count];
                seen[ni * rooms + nj] = 1;
                grid[2 * ni + 1][2 * nj + 1] = 0;
                grid[i + ni + 1][j + nj + 1] = 0;  // the wall between the two rooms
                stack.emplace_back(ni, nj);
            }
            break;
        }
        case Terrain::Islands: {
            // Round islands of radius 4 to 12 in open sea, none touching the
            // two corners the searches run between.
            std::uniform_int_distribution<int> coord(0, side - 1), radius(4, 12);
            for (int n = 0; n < 45;) {
                const int cx = coord(rng), cy = coord(rng), r = radius(rng);
                const bool nearStart = cx < cornerSize + r && cy < cornerSize + r;
                const bool nearTarget = cx >= side - cornerSize - r && cy >= side - cornerSize - r;
                if (nearStart || nearTarget) continue;
                ++n;
                for (int x = std::max(0, cx - r); x <= std::min(side - 1, cx + r); ++x) {
                    for (int y = std::max(0, cy - r); y <= std::min(side - 1, cy + r); ++y) {
                        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) grid[x][y] = 1;
                    }
                }
            }
            break;
        }
        case Terrain::Rooms: {
            // Square rooms of 15 cells behind one-cell walls, each wall with
            // one door at a random place.
            constexpr int pitch = 16;
            for (int x = 0; x < side; ++x) {
                for (int y = 0; y < side; ++y) {
                    if (x % pitch == pitch - 1 || y % pitch == pitch - 1) grid[x][y] = 1;
                }
            }
            std::uniform_int_distribution<int> door(0, pitch - 2);
            for (int a = 0; a < side / pitch; ++a) {
                for (int b = 0; b + 1 < side / pitch; ++b) {
                    grid[a * pitch + door(rng)][b * pitch + pitch - 1] = 0;  // wall along x
                    grid[b * pitch + pitch - 1][a * pitch + door(rng)] = 0;  // wall along y
                }
            }
            break;
        }
        case Terrain::Serpentine: {
            // Walls across the whole width every fourth row, with a gap of two
            // cells at alternate ends: one long winding channel.
            for (int y = 3, n = 0; y < side - 1; y += 4, ++n) {
                for (int x = 0; x < side; ++x) grid[x][y] = 1;
                const int gap = n % 2 == 0 ? side - 2 : 0;
                grid[gap][y] = grid[gap + 1][y] = 0;
            }
            break;
        }
    }
    // The two lagoons, drawn over whatever the terrain put there.
    const int near = lagoonInset, far = side - lagoonInset - lagoonSize - 2;
    for (int corner : {near, far}) {
        for (int x = corner; x < corner + lagoonSize + 2; ++x) {
            for (int y = corner; y < corner + lagoonSize + 2; ++y) {
                const bool wall =
                    x == corner || y == corner || x == corner + lagoonSize + 1 || y == corner + lagoonSize + 1;
                grid[x][y] = wall ? 1 : 0;
            }
        }
    }
    return grid;
}

bool inLagoon(int x, int y, int corner) {
    return x > corner && y > corner && x <= corner + lagoonSize && y <= corner + lagoonSize;
}

// --- breadth-first floor ---

// Breadth-first search with every array allocated once; visited cells are
// stamped with a per-search number so nothing is cleared between searches.
class BreadthFirst {
public:
    explicit BreadthFirst(const Grid& grid)
        : blocked_(cellCount), stamp_(cellCount, 0), parent_(cellCount), queue_(cellCount) {
        for (int x = 0; x < side; ++x) {
            for (int y = 0; y < side; ++y) blocked_[index(x, y)] = grid[x][y] != 0;
        }
        path_.reserve(cellCount);
    }

    /// Steps of a shortest path, or -1; the path itself is left in path().
    int search(int sx, int sy, int tx, int ty) {
        ++search_;
        const int start = index(sx, sy), target = index(tx, ty);
        int head = 0, tail = 0;
        queue_[tail++] = start;
        stamp_[start] = search_;
        while (head < tail) {
            const int v = queue_[head++];
            const int x = v % side, y = v / side;
            const int next[4] = {y > 0 ? v - side : -1, x > 0 ? v - 1 : -1, x < side - 1 ? v + 1 : -1,
                                 y < side - 1 ? v + side : -1};
            for (int n : next) {
                if (n < 0 || blocked_[n] || stamp_[n] == search_) continue;
                stamp_[n] = search_;
                parent_[n] = v;
                if (n == target) return buildPath(start, target);
                queue_[tail++] = n;
            }
        }
        return -1;
    }

    const std::vector<int>& path() const { return path_; }

private:
    static int index(int x, int y) { return y * side + x; }

    int buildPath(int start, int target) {
        path_.clear();
        for (int v = target; v != start; v = parent_[v]) path_.push_back(v);
        return static_cast<int>(path_.size());
    }

    std::vector<char> blocked_;
    std::vector<int> stamp_;
    std::vector<int> parent_;
    std::vector<int> queue_;
    std::vector<int> path_;  // target first
    int search_ = 0;
};

// --- query pairs ---

struct Pair {
    int sx, sy, tx, ty;
};

// Pairs in a fixed order: every unreachableEvery-th one has no path (its
// start in the lower-left lagoon or its target in the upper-right one, in
// turn), the others are connected far-apart pairs.
std::vector<Pair> makePairs(const Grid& grid) {
    std::mt19937 rng(777);
    std::uniform_int_distribution<int> low(0, cornerSize - 1), high(side - cornerSize, side - 1);
    std::uniform_int_distribution<int> lagoon(1, lagoonSize);
    const int near = lagoonInset, far = side - lagoonInset - lagoonSize - 2;
    BreadthFirst bfs(grid);
    std::vector<Pair> pairs;
    int walledIn = 0;
    for (int tries = 0; pairs.size() < pairCount; ++tries) {
        if (tries > 100000) {
            std::fprintf(stderr, "bench_pathfinding: cannot find connected far-apart pairs\n");
            std::exit(1);
        }
        if (pairs.size() % unreachableEvery == unreachableEvery - 1) {
            Pair p{low(rng), low(rng), far + lagoon(rng), far + lagoon(rng)};
            if (walledIn++ % 2 == 0) p = {near + lagoon(rng), near + lagoon(rng), high(rng), high(rng)};
            if (grid[p.sx][p.sy] != 0 || grid[p.tx][p.ty] != 0) continue;
            if (bfs.search(p.sx, p.sy, p.tx, p.ty) >= 0) continue;
            pairs.push_back(p);
            continue;
        }
        const Pair p{low(rng), low(rng), high(rng), high(rng)};
        if (grid[p.sx][p.sy] != 0 || grid[p.tx][p.ty] != 0) continue;
        if (inLagoon(p.sx, p.sy, near) || inLagoon(p.tx, p.ty, far)) continue;
        if (bfs.search(p.sx, p.sy, p.tx, p.ty) > 0) pairs.push_back(p);
    }
    return pairs;
}

// --- Boost.Graph ---

using BoostGraph = boost::compressed_sparse_row_graph<boost::directedS>;
using Vertex = boost::graph_traits<BoostGraph>::vertex_descriptor;
using Edge = boost::graph_traits<BoostGraph>::edge_descriptor;

struct FoundGoal {};  // thrown by the visitor: astar_search's documented way to stop early

class ManhattanHeuristic : public boost::astar_heuristic<BoostGraph, int> {
public:
    explicit ManhattanHeuristic(Vertex goal) : gx_(static_cast<int>(goal % side)), gy_(static_cast<int>(goal / side)) {}
    int operator()(Vertex v) const {
        return stepCost * (std::abs(static_cast<int>(v % side) - gx_) + std::abs(static_cast<int>(v / side) - gy_));
    }

private:
    int gx_, gy_;
};

class GoalVisitor : public boost::default_astar_visitor {
public:
    explicit GoalVisitor(Vertex goal) : goal_(goal) {}
    void examine_vertex(Vertex v, const BoostGraph&) const {
        if (v == goal_) throw FoundGoal{};
    }

private:
    Vertex goal_;
};

// A CSR graph of every cell (blocked ones have no edges), built once, with
// the per-vertex maps kept across searches.
class BoostSearch {
public:
    explicit BoostSearch(const Grid& grid) : pred_(cellCount), dist_(cellCount), rank_(cellCount), color_(cellCount) {
        std::vector<std::pair<int, int>> edges;
        for (int v = 0; v < cellCount; ++v) {
            const int x = v % side, y = v / side;
            if (grid[x][y] != 0) continue;
            const int nx[4] = {x, x - 1, x + 1, x}, ny[4] = {y - 1, y, y, y + 1};
            for (int i = 0; i < 4; ++i) {
                if (nx[i] >= 0 && ny[i] >= 0 && nx[i] < side && ny[i] < side && grid[nx[i]][ny[i]] == 0) {
                    edges.emplace_back(v, ny[i] * side + nx[i]);
                }
            }
        }
        graph_ = BoostGraph(boost::edges_are_sorted, edges.begin(), edges.end(), cellCount);
    }

    /// Steps of a shortest path as cells, or -1.
    int search(int sx, int sy, int tx, int ty, std::vector<std::array<int, 2>>& path) {
        const Vertex start = static_cast<Vertex>(sy * side + sx), goal = static_cast<Vertex>(ty * side + tx);
        const auto index = boost::get(boost::vertex_index, graph_);
        try {
            boost::astar_search(graph_, start, ManhattanHeuristic(goal),
                                boost::visitor(GoalVisitor(goal))
                                    .predecessor_map(boost::make_iterator_property_map(pred_.begin(), index))
                                    .distance_map(boost::make_iterator_property_map(dist_.begin(), index))
                                    .rank_map(boost::make_iterator_property_map(rank_.begin(), index))
                                    .color_map(boost::make_iterator_property_map(color_.begin(), index))
                                    .weight_map(boost::make_static_property_map<Edge>(stepCost)));
        } catch (const FoundGoal&) {
            path.assign(static_cast<std::size_t>(dist_[goal] / stepCost), {});
            std::size_t i = path.size();
            for (Vertex v = goal; v != start; v = pred_[v])
                path[--i] = {static_cast<int>(v % side), static_cast<int>(v / side)};
            return static_cast<int>(path.size());
        }
        return -1;
    }

private:
    BoostGraph graph_;
    std::vector<Vertex> pred_;
    std::vector<int> dist_;
    std::vector<int> rank_;
    std::vector<boost::default_color_type> color_;
};

// --- benchmarks ---

struct Scene {
    Grid grid;
    std::vector<Pair> pairs;
};

const Scene& scene(Terrain terrain) {
    static std::array<Scene, 6> scenes;  // one per Terrain
    Scene& s = scenes[static_cast<std::size_t>(terrain)];
    if (!s.grid.empty()) return s;
    s.grid = makeGrid(terrain);
    s.pairs = makePairs(s.grid);

    // All three must agree before any figure means anything.
    PathfindingAStar astar(s.grid);
    BreadthFirst bfs(s.grid);
    BoostSearch boostSearch(s.grid);
    std::vector<std::array<int, 2>> boostPath;
    for (const Pair& p : s.pairs) {
        const int ours =
            astar.FindPath(0, p.sx, p.sy, p.tx, p.ty) == PathfindingAStar::found ? astar.pathLength[0] : -1;
        const int floor = bfs.search(p.sx, p.sy, p.tx, p.ty);
        const int theirs = boostSearch.search(p.sx, p.sy, p.tx, p.ty, boostPath);
        if (ours != floor || theirs != floor) {
            std::fprintf(stderr,
                         "bench_pathfinding: lengths disagree for (%d,%d)->(%d,%d): ours %d, bfs %d, boost %d\n", p.sx,
                         p.sy, p.tx, p.ty, ours, floor, theirs);
            std::exit(1);
        }
    }
    return s;
}

double meanLength(const Scene& s) {
    BreadthFirst bfs(s.grid);
    double sum = 0;
    int count = 0;
    for (const Pair& p : s.pairs) {
        const int steps = bfs.search(p.sx, p.sy, p.tx, p.ty);
        if (steps >= 0) {
            sum += steps;
            ++count;
        }
    }
    return count ? sum / count : 0;
}

template <typename Search>
void runPairs(benchmark::State& state, const Scene& s, Search&& search) {
    std::size_t i = 0;
    for (auto _ : state) {
        const Pair& p = s.pairs[i % s.pairs.size()];
        benchmark::DoNotOptimize(search(static_cast<int>(i), p));
        ++i;
    }
    state.counters["steps"] = meanLength(s);  // over the pairs that have a path
}

void BM_TarnholdAStar(benchmark::State& state, Terrain terrain) {
    const Scene& s = scene(terrain);
    PathfindingAStar finder(s.grid);
    runPairs(state, s, [&](int i, const Pair& p) {
        const int id = i % PathfindingAStar::numberPeople;
        return finder.FindPath(id, p.sx, p.sy, p.tx, p.ty) == PathfindingAStar::found ? finder.GetPath(id).get()
                                                                                      : nullptr;
    });
}

// Only the searches that have no path: what a stuck pirate costs a step.
void BM_TarnholdAStarUnreachable(benchmark::State& state, Terrain terrain) {
    const Scene& s = scene(terrain);
    std::vector<Pair> walled;
    for (std::size_t i = unreachableEvery - 1; i < s.pairs.size(); i += unreachableEvery) walled.push_back(s.pairs[i]);
    PathfindingAStar finder(s.grid);
    std::size_t i = 0;
    for (auto _ : state) {
        const Pair& p = walled[i++ % walled.size()];
        benchmark::DoNotOptimize(finder.FindPath(0, p.sx, p.sy, p.tx, p.ty));
    }
}

void BM_BoostAStar(benchmark::State& state, Terrain terrain) {
    const Scene& s = scene(terrain);
    BoostSearch search(s.grid);
    std::vector<std::array<int, 2>> path;
    runPairs(state, s, [&](int, const Pair& p) { return search.search(p.sx, p.sy, p.tx, p.ty, path); });
}

void BM_BreadthFirstFloor(benchmark::State& state, Terrain terrain) {
    const Scene& s = scene(terrain);
    BreadthFirst bfs(s.grid);
    runPairs(state, s, [&](int, const Pair& p) { return bfs.search(p.sx, p.sy, p.tx, p.ty); });
}

#define TARNHOLD_PATH_BENCH(terrain)                                                                          \
    BENCHMARK_CAPTURE(BM_TarnholdAStar, terrain, Terrain::terrain)->Unit(benchmark::kMicrosecond);            \
    BENCHMARK_CAPTURE(BM_TarnholdAStarUnreachable, terrain, Terrain::terrain)->Unit(benchmark::kMicrosecond); \
    BENCHMARK_CAPTURE(BM_BoostAStar, terrain, Terrain::terrain)->Unit(benchmark::kMicrosecond);               \
    BENCHMARK_CAPTURE(BM_BreadthFirstFloor, terrain, Terrain::terrain)->Unit(benchmark::kMicrosecond)

TARNHOLD_PATH_BENCH(Open);
TARNHOLD_PATH_BENCH(Random25);
TARNHOLD_PATH_BENCH(Maze);
TARNHOLD_PATH_BENCH(Islands);
TARNHOLD_PATH_BENCH(Rooms);
TARNHOLD_PATH_BENCH(Serpentine);

// --- geometric means ---

// The console report, then one line per contender: the geometric mean of
// its time per search over the grids it ran on (wall and CPU time; on a
// busy machine the CPU figure is the steadier one).
class GeometricMeanReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.benchmark_name();
            Sums& sum = sums_[name.substr(0, name.find('/'))];
            sum.real += std::log(run.GetAdjustedRealTime());
            sum.cpu += std::log(run.GetAdjustedCPUTime());
            sum.grids += 1;
        }
    }
    void Finalize() override {
        for (const auto& [name, sum] : sums_) {
            GetOutputStream() << "geometric mean " << name << " over " << sum.grids
                              << " grids: " << std::exp(sum.real / sum.grids) << " us real, "
                              << std::exp(sum.cpu / sum.grids) << " us CPU\n";
        }
        ConsoleReporter::Finalize();
    }

private:
    struct Sums {
        double real = 0, cpu = 0;  // sums of logarithms
        int grids = 0;
    };
    std::map<std::string, Sums> sums_;
};

// With --dump-paths=FILE: writes every path the game's finder answers for
// the query pairs of every grid, one line per query, and runs nothing else
// (two builds' files compare to show that a change kept every path).
int dumpPaths(const char* file) {
    std::FILE* out = std::fopen(file, "w");
    if (!out) {
        std::fprintf(stderr, "bench_pathfinding: cannot write %s\n", file);
        return 1;
    }
    for (Terrain t :
         {Terrain::Open, Terrain::Random25, Terrain::Maze, Terrain::Islands, Terrain::Rooms, Terrain::Serpentine}) {
        const Scene& s = scene(t);
        PathfindingAStar finder(s.grid);
        for (const Pair& p : s.pairs) {
            std::fprintf(out, "%d (%d,%d)->(%d,%d):", static_cast<int>(t), p.sx, p.sy, p.tx, p.ty);
            if (finder.FindPath(0, p.sx, p.sy, p.tx, p.ty) == PathfindingAStar::found) {
                for (const auto& c : *finder.GetPath(0)) std::fprintf(out, " %d,%d", c[0], c[1]);
            } else {
                std::fprintf(out, " none");
            }
            std::fprintf(out, "\n");
        }
    }
    return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dumpFlag = "--dump-paths=";
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).rfind(dumpFlag, 0) == 0) return dumpPaths(argv[i] + dumpFlag.size());
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    GeometricMeanReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
