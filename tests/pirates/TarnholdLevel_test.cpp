// The defence map: bounds from the boundary object, the grid probe of cell
// corners on layer 11, markers, and a pirate finding its way around.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PiratesTestSupport.h"
#include "game/GamePlatform.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Template.h"
#include "pirates/TarnholdLevel.h"

namespace pirates_test {
namespace {

using TarnholdLevelTest = MapTest;

TEST_F(TarnholdLevelTest, GridOverTheDrawnBoundary) {
    TarnholdLevel* map = makeMap(drawn("Sea", {0, 0, 0}, 20, 10), 128);
    EXPECT_FLOAT_EQ(map->fromX, -10);
    EXPECT_FLOAT_EQ(map->fromY, -5);
    EXPECT_FLOAT_EQ(map->xIncrement, 0.15625f);
    EXPECT_FLOAT_EQ(map->yIncrement, 0.078125f);
    EXPECT_FLOAT_EQ(map->mapBoundsX, 20);
    EXPECT_FLOAT_EQ(map->mapBoundsY, 10);
    EXPECT_EQ(map->cellToWorld(64, 64), (th::Vec3{0, 0, 0}));
    EXPECT_EQ(map->worldToCell({0, 0, 0}), (std::array<int, 2>{64, 64}));
    EXPECT_EQ(map->worldToCell({-50, 50, 0}), (std::array<int, 2>{0, 127})) << "off the map: nearest edge cell";
    ASSERT_TRUE(map->pathFinder);
    EXPECT_EQ(map->pathFinder->mapWidth, 128);
}

// A size the grid cannot be made at (a hundred thousand per side asked for
// tens of gigabytes) is refused with a message, and the map has no path finder.
TEST_F(TarnholdLevelTest, AGridSizeOutsideItsBoundsIsRefused) {
    std::vector<std::string> logs;
    auto old = th::setLogSink([&](th::LogLevel, std::string_view m) { logs.emplace_back(m); });
    for (int size : {0, -3, TarnholdLevel::kMaxMapSize + 1, 100000}) {
        logs.clear();
        TarnholdLevel* map = makeMap(drawn("Sea", {0, 0, 0}, 20, 10), size);
        EXPECT_FALSE(map->pathFinder) << size;
        ASSERT_FALSE(logs.empty()) << size;
        EXPECT_NE(logs[0].find("mapSize " + std::to_string(size) + " must be from 1 to 1024"), std::string::npos)
            << logs[0];
    }
    th::setLogSink(old);
}

TEST_F(TarnholdLevelTest, EmptyBoundarySpansItsDrawnDescendants) {
    th::GameObject* frame = make("Frame", {1, 1, 0});
    drawn("Left", {-3, 0, 0}, 2, 2, frame);  // x -4..-2, y -1..1
    th::GameObject* holder = th::world().create("Holder", frame);
    drawn("Top", {5, 6, 0}, 2, 2, holder);  // x 4..6, y 5..7, one level further down
    TarnholdLevel* map = makeMap(frame, 10);
    EXPECT_FLOAT_EQ(map->fromX, -4);
    EXPECT_FLOAT_EQ(map->fromY, -1);
    EXPECT_FLOAT_EQ(map->xIncrement, 1.0f);
    EXPECT_FLOAT_EQ(map->yIncrement, 0.8f);
}

// The shipped defence map draws its reef frame in pieces around the clear
// middle: side by side, without a gap or an overlap, they span the square of
// 15 units (the 1200-pixel frame at scale 1.25) that the grid is made over.
TEST_F(TarnholdLevelTest, TheShippedReefFramePiecesSpanTheMapSquare) {
    th::setDataSearchPath({TARNHOLD_DATA_DIR, TARNHOLD_GEN_DIR});
    th::Template::clearCache();
    ASSERT_TRUE(th::world().loadSceneFileNow("scenes/tarnhold.json")) << (logs.empty() ? "" : logs.back());
    step();
    auto* map = th::findObjectOfType<TarnholdLevel>();
    ASSERT_TRUE(map && map->mapBoundary.get());
    EXPECT_NEAR(map->fromX, -7.5f, 1e-4f);
    EXPECT_NEAR(map->fromY, -7.5f, 1e-4f);
    EXPECT_NEAR(map->mapBoundsX, 15, 1e-4f);
    EXPECT_NEAR(map->mapBoundsY, 15, 1e-4f);

    std::vector<game_platform::Bounds> pieces;
    for (const th::GameObject* child : map->mapBoundary->children()) {
        game_platform::Bounds b;
        ASSERT_TRUE(game_platform::drawnBounds(*child, b)) << child->name << " draws nothing";
        pieces.push_back(b);
    }
    ASSERT_FALSE(pieces.empty());
    // Inside the frame: the box the pieces' inner edges leave clear.
    float area = 0, clearX0 = -7.5f, clearX1 = 7.5f, clearY0 = -7.5f, clearY1 = 7.5f;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const game_platform::Bounds& p = pieces[i];
        area += 4 * p.extents.x * p.extents.y;
        if (p.extents.x < p.extents.y) {  // left or right of the middle
            if (p.center.x < 0) clearX0 = p.max().x;
            else clearX1 = p.min().x;
        } else if (p.center.y < 0) {
            clearY0 = p.max().y;
        } else {
            clearY1 = p.min().y;
        }
        for (std::size_t j = 0; j < i; ++j) {
            const game_platform::Bounds& q = pieces[j];
            const float w = std::min(p.max().x, q.max().x) - std::max(p.min().x, q.min().x);
            const float h = std::min(p.max().y, q.max().y) - std::max(p.min().y, q.min().y);
            EXPECT_FALSE(w > 1e-3f && h > 1e-3f) << "pieces " << j << " and " << i << " overlap";
        }
    }
    EXPECT_NEAR(area + (clearX1 - clearX0) * (clearY1 - clearY0), 15 * 15, 1e-2f) << "a gap between the pieces";
}

// Only a cell's lower-left corner is probed, on layer 11 only.
TEST_F(TarnholdLevelTest, ObstacleBlocksACellOnlyWhereItContainsTheCorner) {
    th::GameObject* sea = drawn("Sea", {4, 4, 0}, 8, 8);  // cells of 1 unit from (0, 0)
    rock({1, 1}, {0.1f, 0.1f});                           // tiny, but over the corner of (1, 1)
    rock({2.5f, 2.5f}, {0.8f, 0.8f});                     // most of cell (2, 2), not its corner
    rock({3, 3}, {0.5f, 0.5f}, 0);                        // over a corner, on another layer
    rock({5.5f, 5}, {1.2f, 0.2f});                        // over the corners of (5, 5) and (6, 5)
    TarnholdLevel* map = makeMap(sea, 8);
    const auto& grid = map->grid();
    int blocked = 0;
    for (const auto& column : grid) {
        for (int v : column) blocked += v;
    }
    EXPECT_EQ(grid[1][1], 1);
    EXPECT_EQ(grid[2][2], 0);
    EXPECT_EQ(grid[3][3], 0);
    EXPECT_EQ(grid[5][5], 1);
    EXPECT_EQ(grid[6][5], 1);
    EXPECT_EQ(blocked, 3);
    ASSERT_EQ(markers->children().size(), 3u);
    for (th::GameObject* m : markers->children()) {
        EXPECT_EQ(m->transform().localScale(), (th::Vec3{1, 1, 5}));
    }
    EXPECT_EQ(markers->children()[0]->transform().position(), (th::Vec3{1, 1, 0}));
}

// Markers under a hidden parent are made when it is first shown, the same
// markers in the same order; the grid does not wait for them.
TEST_F(TarnholdLevelTest, MarkersUnderAHiddenParentWaitUntilItIsShown) {
    th::GameObject* sea = drawn("Sea", {4, 4, 0}, 8, 8);
    rock({1, 1}, {0.1f, 0.1f});
    rock({5.5f, 5}, {1.2f, 0.2f});
    th::GameObject* hidden = make("Hidden");
    hidden->setActive(false);
    th::GameObject* o = make("Map");
    auto* map = o->addComponent<TarnholdLevel>();
    map->mapBoundary = sea;
    map->mapSize = 8;
    map->debugParent = hidden;
    map->debugPrefab = makeTemplate(R"({ "name": "Blocked" })", "marker");
    th::Physics2D::syncTransforms();
    step();
    EXPECT_EQ(map->grid()[1][1], 1);
    ASSERT_TRUE(map->pathFinder);
    EXPECT_TRUE(hidden->children().empty());
    step();
    EXPECT_TRUE(hidden->children().empty());
    hidden->setActive(true);
    step();
    ASSERT_EQ(hidden->children().size(), 3u);
    EXPECT_EQ(hidden->children()[0]->transform().position(), (th::Vec3{1, 1, 0}));
    EXPECT_EQ(hidden->children()[2]->transform().position(), (th::Vec3{6, 5, 0}));
    step();
    EXPECT_EQ(hidden->children().size(), 3u) << "made once";
}

}  // namespace
}  // namespace pirates_test
