// tarnhold-tool path: runs the defence map's path finder over a grid file, so
// level authors can check that pirates get through, and times query sets.
//
// Grid file: first line "W H", then H rows of W characters, row y = 0 first;
// '.' is open water, any other character is blocked.
#include "app/tool/ToolCommand.h"
#include "pirates/PathfindingAStar.h"
#include "platform/core/Files.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Loads a grid file into memory, then either searches for one path given on the command line or
// times a whole file of queries. runPath picks the mode and loads the grid; both modes check their
// cells against that grid before a PathfindingAStar sees them. Loaders report their own error
// through fail() and return nullopt, which callers turn into exit code 2. Results go to stdout and
// errors to stderr.
constexpr int maxGridSide = 4096;  // keeps the path finder's arrays well inside memory
// The largest grid file: maxGridSide rows of maxGridSide cells, with room
// for line ends and trailing blank lines.
constexpr std::size_t maxGridFileBytes = std::size_t{maxGridSide + 2} * (maxGridSide + 2) + 4096;
// The largest query file: a million queries of four numbers.
constexpr std::size_t maxQueryFileBytes = std::size_t{32} << 20;

struct Query {
    int sx, sy, tx, ty;
};

void fail(const std::string& message) { std::fprintf(stderr, "tarnhold-tool path: %s\n", message.c_str()); }

// The whole text must be one number: "12x" leaves ptr short of the end, and an empty string or a
// value too large for int sets ec. "-3" is accepted, so ranges are left to the caller.
std::optional<int> parseInt(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Splits a line into whitespace-separated words and reads each as an int;
// fails unless there are exactly `count` of them.
std::optional<std::vector<int>> parseInts(const std::string& line, std::size_t count) {
    std::istringstream in(line);
    std::vector<int> values;
    for (std::string word; in >> word;) {
        auto v = parseInt(word);
        // The size is tested before the push, so with a count of 4 the fifth word ends the parse
        // at once and a long line can't grow the vector.
        if (!v || values.size() == count) return std::nullopt;
        values.push_back(*v);
    }
    if (values.size() != count) return std::nullopt;
    return values;
}

// getline leaves the '\r' of a CRLF line in place, which would make a grid row one character too
// long. Lines read through parseInts don't need this, because stream extraction skips it as
// whitespace.
void stripCarriageReturn(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

bool isBlank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

// The whole of a grid or query file, read as the save files are: a regular
// file only (a FIFO or a device is refused without waiting on it), at most
// `maxBytes`.
std::optional<std::istringstream> readTextFile(const std::string& what, const std::string& path, std::size_t maxBytes) {
    std::string text, why;
    if (!th::readRegularFile(path, text, why, maxBytes)) {
        fail("cannot open " + what + " file '" + path + "': " + why);
        return std::nullopt;
    }
    return std::istringstream(std::move(text));
}

std::optional<PathfindingAStar::Grid> loadGrid(const std::string& path) {
    auto file = readTextFile("grid", path, maxGridFileBytes);
    if (!file) return std::nullopt;
    std::istringstream& in = *file;
    std::string line;
    if (!std::getline(in, line)) {
        fail(path + ": empty file, expected a first line \"W H\"");
        return std::nullopt;
    }
    auto size = parseInts(line, 2);
    // The limits are checked before the grid is allocated, so a huge header can't request the
    // memory. Both sides being at least 1 is also what lets onGrid and offGridMessage call
    // front().
    if (!size || (*size)[0] < 1 || (*size)[1] < 1 || (*size)[0] > maxGridSide || (*size)[1] > maxGridSide) {
        fail(path + ":1: expected \"W H\" with both between 1 and " + std::to_string(maxGridSide));
        return std::nullopt;
    }
    const int w = (*size)[0];
    const int h = (*size)[1];
    // The grid is indexed [x][y], column first, while the file is stored row by row: a "3 2"
    // header gives three vectors of two cells.
    PathfindingAStar::Grid grid(static_cast<std::size_t>(w), std::vector<int>(static_cast<std::size_t>(h)));
    for (int y = 0; y < h; ++y) {
        const std::string where = path + ":" + std::to_string(y + 2) + ": ";
        if (!std::getline(in, line)) {
            fail(where + "missing row y = " + std::to_string(y) + " (the header promises " + std::to_string(h) +
                 " rows)");
            return std::nullopt;
        }
        stripCarriageReturn(line);
        if (line.size() != static_cast<std::size_t>(w)) {
            fail(where + "row y = " + std::to_string(y) + " has " + std::to_string(line.size()) +
                 " characters, expected " + std::to_string(w));
            return std::nullopt;
        }
        for (int x = 0; x < w; ++x) {
            grid[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] =
                line[static_cast<std::size_t>(x)] == '.' ? PathfindingAStar::walkable : PathfindingAStar::unwalkable;
        }
    }
    for (int lineNo = h + 2; std::getline(in, line); ++lineNo) {
        if (!isBlank(line)) {
            fail(path + ":" + std::to_string(lineNo) + ": more rows than the header's " + std::to_string(h));
            return std::nullopt;
        }
    }
    return grid;
}

bool onGrid(const PathfindingAStar::Grid& grid, int x, int y) {
    return x >= 0 && y >= 0 && x < static_cast<int>(grid.size()) && y < static_cast<int>(grid.front().size());
}

std::string offGridMessage(const PathfindingAStar::Grid& grid) {
    return "cells must lie on the " + std::to_string(grid.size()) + " x " + std::to_string(grid.front().size()) +
           " grid";
}

// Query lines are "sx sy tx ty"; blank lines and lines starting with '#' are skipped.
std::optional<std::vector<Query>> loadQueries(const std::string& path, const PathfindingAStar::Grid& grid) {
    auto file = readTextFile("query", path, maxQueryFileBytes);
    if (!file) return std::nullopt;
    std::istringstream& in = *file;
    std::vector<Query> queries;
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        const auto first = line.find_first_not_of(" \t\r");
        // A '#' counts as a comment after leading blanks too, but not behind the numbers: there it
        // is a fifth word and parseInts rejects the line.
        if (first == std::string::npos || line[first] == '#') continue;
        const std::string where = path + ":" + std::to_string(lineNo) + ": ";
        auto v = parseInts(line, 4);
        if (!v) {
            fail(where + "expected \"sx sy tx ty\"");
            return std::nullopt;
        }
        const Query q{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
        if (!onGrid(grid, q.sx, q.sy) || !onGrid(grid, q.tx, q.ty)) {
            fail(where + offGridMessage(grid));
            return std::nullopt;
        }
        queries.push_back(q);
    }
    // A file of nothing but comments is an error, which also guarantees runQueries at least one
    // search to divide the elapsed time by.
    if (queries.empty()) {
        fail(path + ": no queries");
        return std::nullopt;
    }
    return queries;
}

int runSingle(const PathfindingAStar::Grid& grid, const std::vector<std::string>& args) {
    int c[4];
    for (int i = 0; i < 4; ++i) {
        // args[0] is the grid file, so the four coordinates start at index 1.
        auto v = parseInt(args[static_cast<std::size_t>(i + 1)]);
        if (!v) {
            fail("'" + args[static_cast<std::size_t>(i + 1)] + "' is not a whole number");
            return 2;
        }
        c[i] = *v;
    }
    if (!onGrid(grid, c[0], c[1]) || !onGrid(grid, c[2], c[3])) {
        fail(offGridMessage(grid));
        return 2;
    }
    PathfindingAStar finder(grid);
    if (finder.FindPath(0, c[0], c[1], c[2], c[3]) != PathfindingAStar::found) {
        std::printf("nonexistent\n");
        // The reason is worked out from the input, not returned by the finder. Equal cells are
        // tested first, so that reason wins even when the cell is blocked as well. A blocked start
        // has no message of its own and would fall to the last branch.
        if (c[0] == c[2] && c[1] == c[3]) {
            std::printf("reason: start and target are the same cell\n");
        } else if (grid[static_cast<std::size_t>(c[2])][static_cast<std::size_t>(c[3])] != PathfindingAStar::walkable) {
            std::printf("reason: target cell is blocked\n");
        } else {
            std::printf("reason: target cannot be reached\n");
        }
        return 1;
    }
    std::printf("found\npath");
    // The path and its length are read back under id 0, the id passed to FindPath above.
    for (const auto& cell : *finder.GetPath(0)) std::printf(" (%d,%d)", cell[0], cell[1]);
    std::printf("\nlength %d\n", finder.pathLength[0]);
    return 0;
}

int runQueries(const PathfindingAStar::Grid& grid, const std::vector<std::string>& args) {
    std::string queryFile;
    int repeat = 1;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // An option in last place has no value, so it skips the first two branches and reaches the
        // "needs a value" message. Otherwise the next word is taken as the value whatever it looks
        // like, and a repeated option overrides the earlier one.
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--queries" && hasValue) {
            queryFile = args[++i];
        } else if (args[i] == "--repeat" && hasValue) {
            auto v = parseInt(args[++i]);
            if (!v || *v < 1) {
                fail("--repeat takes a whole number of 1 or more");
                return 2;
            }
            repeat = *v;
        } else if (args[i] == "--queries" || args[i] == "--repeat") {
            fail(args[i] + " needs a value");
            return 2;
        } else {
            fail("unexpected argument '" + args[i] + "'");
            return 2;
        }
    }
    if (queryFile.empty()) {
        fail("--queries FILE is required");
        return 2;
    }
    auto queries = loadQueries(queryFile, grid);
    if (!queries) return 2;

    // The queries are parsed and the finder is built before the clock starts, so the time covers
    // just the searches and the counting.
    PathfindingAStar finder(grid);
    long long searches = 0, foundCount = 0, lengthSum = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (int r = 0; r < repeat; ++r) {
        for (std::size_t i = 0; i < queries->size(); ++i) {
            const Query& q = (*queries)[i];
            const int id = static_cast<int>(i % 0x40000000);  // each query its own id; the modulo keeps it non-negative
            ++searches;
            if (finder.FindPath(id, q.sx, q.sy, q.tx, q.ty) == PathfindingAStar::found) {
                ++foundCount;
                // Lengths are indexed by id modulo numberPeople, so ids that far apart share an
                // element. Reading it straight after the search gets this query's length.
                lengthSum += finder.pathLength[id % PathfindingAStar::numberPeople];
            }
        }
    }
    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - begin;
    std::printf("%lld queries, %lld found, total length %lld, %.3f us per search\n", searches, foundCount, lengthSum,
                elapsed.count() / static_cast<double>(searches));
    return 0;
}

int runPath(const std::vector<std::string>& args) {
    // Tests for a leading "--", so a negative coordinate such as "-1" still selects the single
    // search and is refused there as off the grid.
    const bool queryMode = args.size() >= 2 && args[1].rfind("--", 0) == 0;
    // A single search takes the grid and four coordinates. Past this check either mode has at
    // least two arguments, so args[0] exists.
    if (!queryMode && args.size() != 5) {
        fail("usage: path GRID sx sy tx ty | path GRID --queries FILE [--repeat N]");
        return 2;
    }
    auto grid = loadGrid(args[0]);
    if (!grid) return 2;
    return queryMode ? runQueries(*grid, args) : runSingle(*grid, args);
}

// Constructing this static object is what registers the subcommand; runPath is reached through the
// pointer given here.
ToolCommandRegistrar registrar{
    "path",
    "path GRID sx sy tx ty                 - shortest path on a grid file ('.' open, first line \"W H\", row y = 0\n"
    "                                        first); prints found/nonexistent, the cells and the length;\n"
    "                                        exit 0 found, 1 nonexistent, 2 bad input\n"
    "path GRID --queries FILE [--repeat N] - runs every \"sx sy tx ty\" line of FILE N times (default 1) with one\n"
    "                                        path finder; prints queries, found, total length, us per search",
    &runPath};

}  // namespace
