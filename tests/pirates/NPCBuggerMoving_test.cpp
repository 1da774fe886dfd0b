// The pirate's Moving state: headings, sailing and arrival, wandering,
// path following with its look-ahead.
#include <gtest/gtest.h>

#include <cmath>

#include "PiratesTestSupport.h"
#include "pirates/TarnholdLevel.h"
#include "platform/draw/Camera.h"
#include "platform/physics/Physics2D.h"

namespace pirates_test {
namespace {

class MovingTest : public PirateTest {
protected:
    /// A pirate at `at` heading for `target`, put into Moving at once.
    NPCBugger* sailing(th::Vec3 at, th::GameObject* target) {
        // Going straight to Moving skips the idle wait of one to two seconds. The leg is not
        // planned yet: that happens in the first step, so a test can still set the level or a path
        // before it.
        NPCBugger* pirate = makePirate(at, target);
        pirate->GotoState(NPCState::Moving);
        return pirate;
    }
};

// Boundaries go to the four main directions: the quotient (theta + 180) / 45
// is rounded half to even in single precision.
TEST_F(MovingTest, HeadingTable) {
    struct Case {
        float theta;
        NPCDirection direction;
    };
    // Worked boundaries: 22.5 gives 202.5 / 45 = 4.5, rounded to 4, East; 67.5 gives 5.5, rounded
    // to 6, North; -67.5 gives 2.5, rounded to 2, South. The even results are the four main
    // directions, so a tie lands on one of them. 180 gives 8 and -180 gives 0, and both mean West.
    const Case cases[] = {
        {0, NPCDirection::East},
        {22.5f, NPCDirection::East},
        // Single precision: theta + 180 rounds back to 202.5, so the next
        // float above 22.5 is still East (a double quotient would say NorthEast).
        {std::nextafter(22.5f, 90.0f), NPCDirection::East},
        {22.51f, NPCDirection::NorthEast},
        {45, NPCDirection::NorthEast},
        {67.5f, NPCDirection::North},
        {std::nextafter(67.5f, 0.0f), NPCDirection::North},
        {67.49f, NPCDirection::NorthEast},
        {90, NPCDirection::North},
        {112.5f, NPCDirection::North},
        {135, NPCDirection::NorthWest},
        {157.5f, NPCDirection::West},
        {180, NPCDirection::West},
        {-180, NPCDirection::West},
        {-157.5f, NPCDirection::West},
        {-135, NPCDirection::SouthWest},
        {-112.5f, NPCDirection::South},
        {-90, NPCDirection::South},
        {-67.5f, NPCDirection::South},
        {-45, NPCDirection::SouthEast},
        {-22.5f, NPCDirection::East},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(NPCBugger::directionForAngle(c.theta)), static_cast<int>(c.direction))
            << "theta " << c.theta;
    }
    EXPECT_EQ(NPCBugger::headingOf({3, 4, 0}, {3, 4, 0}), NPCDirection::East) << "zero-length leg";
    EXPECT_EQ(NPCBugger::headingOf({0, 0, 0}, {-2, 0, 0}), NPCDirection::West);
    EXPECT_FLOAT_EQ(NPCBugger::AngleInDeg({0, 0, 0}, {0, 1, 0}), 90.0f);
}

TEST_F(MovingTest, PlannedLegTakesItsHeadingAndSailsAtMoveSpeedPerFixedStep) {
    makeLevel();
    th::GameObject* treasure = make("Treasure", {-6, -6, 0});
    NPCBugger* pirate = sailing({0, 0, 0}, treasure);
    pirate->setLevel(17);  // 1.9 units per second
    step();
    EXPECT_EQ(pirate->direction, NPCDirection::SouthWest);
    EXPECT_TRUE(pirate->moveCalculated);
    // moveTime holds the length of the leg, sqrt(6 x 6 + 6 x 6) = 8.49 units, and not seconds: at
    // a speed of 1.9 the trip takes about 4.5 s.
    EXPECT_FLOAT_EQ(pirate->moveTime, std::sqrt(72.0f));
    steps(9);
    const float sailed = th::distance(pirate->transform().position(), {0, 0, 0});
    // The step that plans the leg also sails, so ten steps count: 10 x 0.02 x 1.9 = 0.38 units.
    EXPECT_NEAR(sailed, 10 * 0.02f * 1.9f, 1e-4f);
}

// Within 0.1 of the leg's end counts as arrived; 0.1001 takes one more step.
TEST_F(MovingTest, ArrivalWithinATenth) {
    struct Case {
        float distance;
        int stepsToIdle;
    };
    // Arrival is tested before the boat moves, so 0 and 0.1 end in the first step. From 0.1001 the
    // first step sails 0.75 x 0.02 = 0.015, which leaves 0.0851, and the second step finds the
    // boat arrived.
    for (const Case& c : {Case{0, 1}, Case{0.1f, 1}, Case{0.1001f, 2}}) {
        SCOPED_TRACE(c.distance);
        // Each case gets a fresh world. The calls stay paired with the framework's own SetUp
        // before the test and TearDown after it.
        TearDown();
        SetUp();
        makeLevel();
        th::GameObject* treasure = make("Treasure", {c.distance, 0, 0});
        NPCBugger* pirate = sailing({0, 0, 0}, treasure);
        int n = 0;
        // The cap keeps a pirate that fails to arrive from hanging the test; the count then
        // differs from the expected one.
        while (pirate->currentState == NPCState::Moving && n < 10) {
            step();
            ++n;
        }
        EXPECT_EQ(n, c.stepsToIdle);
        EXPECT_EQ(pirate->currentState, NPCState::Idle);
        // Arrival drops the plan and the target, so the next spell of Moving works out a new leg.
        EXPECT_FALSE(pirate->moveCalculated);
        EXPECT_EQ(pirate->currentTarget, th::Vec3{});
        if (c.distance == 0) {
            EXPECT_EQ(pirate->direction, NPCDirection::East);
        }
    }
}

TEST_F(MovingTest, IdleWaitsOneToTwoSecondsBeforeSailingOn) {
    makeLevel();
    th::GameObject* treasure = make("Treasure", {5, 0, 0});
    NPCBugger* pirate = makePirate({0, 0, 0}, treasure);
    // Read before any stepping, because the random wait is counted from this moment. The upper
    // limit below adds one fixed step, since the change can only show at the end of a step.
    const float idleSince = pirate->waitTime;
    const float movedAt = stepUntil([&] { return pirate->currentState == NPCState::Moving; });
    EXPECT_GT(movedAt, idleSince + 1.0f);
    EXPECT_LE(movedAt, idleSince + 2.0f + 0.02f);
}

// A wanderer's goal is pulled into x 0.1..0.9 and y 0..0.8 of the viewport.
TEST_F(MovingTest, WanderGoalIsClampedIntoTheScreen) {
    makeLevel();
    th::GameObject* cam = make("Camera", {0, 0, -10});
    cam->addComponent<th::Camera>()->orthographicSize = 5;
    struct Case {
        th::Vec3 spawn;
        float vx, vy;  // expected viewport point of the goal; < 0: not clamped on that axis
    };
    // Both spawn points lie 100 units off the centre on each axis, while a goal is at most 4 units
    // from its spawn point. Both axes are therefore clamped whatever is drawn, and the expected
    // values are exact.
    for (const Case& c : {Case{{-100, 100, 0}, 0.1f, 0.8f}, Case{{100, -100, 0}, 0.9f, 0.0f}}) {
        NPCBugger* pirate = sailing(c.spawn, nullptr);
        step();
        ASSERT_TRUE(pirate->moveCalculated);
        const th::Vec3 vp = th::Camera::main()->worldToViewportPoint(pirate->moveEnd);
        EXPECT_NEAR(vp.x, c.vx, 1e-4f);
        EXPECT_NEAR(vp.y, c.vy, 1e-4f);
        // The goal has to stay in the plane of the boats, although the camera that clamps it sits
        // at z = -10.
        EXPECT_EQ(pirate->moveEnd.z, 0.0f);
        th::destroyImmediate(pirate->gameObject());
    }
    // Near the middle the goal lies 2 to 4 units from where it appeared.
    NPCBugger* pirate = sailing({0, 0, 0}, nullptr);
    step();
    const float r = th::distance(pirate->moveEnd, {0, 0, 0});
    // The view is 10 units high, so the clamp caps y at 0.8 x 10 - 5 = 3. A goal drawn at (0, 4)
    // comes down to (0, 3), which still lies within the 2 to 4 units checked here.
    EXPECT_GE(r, 2.0f - 1e-4f);
    EXPECT_LE(r, 4.0f + 1e-4f);
}

// Path following on a defence map of 1-unit cells from (0, 0).
class PathTest : public MovingTest {
protected:
    void SetUp() override {
        MovingTest::SetUp();
        makeLevel(LevelType::Tarnhold);
        th::GameObject* mapObject = make("Map");
        mapObject->tag = "PathFinder";
        map = mapObject->addComponent<TarnholdLevel>();
        // With cells of one unit, cell (8, 1) lies at world position (8, 1), so paths, rocks and
        // treasures can all be written in the same numbers.
        map->mapSize = 16;
        map->xIncrement = map->yIncrement = 1;
    }
    th::GameObject* obstacle(th::Vec2 centre, th::Vec2 size, int layer) {
        th::GameObject* o = make("Rock", {centre.x, centre.y, 0});
        o->setLayer(layer);
        o->addComponent<th::BoxCollider2D>()->size = size;
        return o;
    }
    /// A straight path along y = 1 from cell (1, 1) to (8, 1).
    static PathfindingAStar::SharedPath row() {
        // Eight points, at indices 0 to 7: index i is cell (i + 1, 1). The path is handed out as
        // shared and constant, so a pirate can drop its reference but not change the points.
        PathfindingAStar::Path p;
        for (int x = 1; x <= 8; ++x) p.push_back({x, 1});
        return std::make_shared<const PathfindingAStar::Path>(std::move(p));
    }
    TarnholdLevel* map = nullptr;
};

TEST_F(PathTest, LookAheadSkipsFivePointsWhenTheLineIsClearAndKeepsTheNextWhenBlocked) {
    struct Case {
        const char* name;
        int obstacleLayer;  // -1: none
        int pointAfterFirstStep;
    };
    // In the clear case the look-ahead jumps from index 0 to index 5, cell (6, 1). The rock covers
    // x 3.75 to 4.25 on that line, so on layer 11 it holds the pirate to index 0, while on layer 0
    // it is ignored.
    for (const Case& c :
         {Case{"clear", -1, 5}, Case{"blocked on layer 11", 11, 0}, Case{"other layers do not block", 0, 5}}) {
        SCOPED_TRACE(c.name);
        th::GameObject* rock = c.obstacleLayer >= 0 ? obstacle({4, 1}, {0.5f, 0.5f}, c.obstacleLayer) : nullptr;
        th::GameObject* treasure = make("Treasure", {8, 1, 0});
        NPCBugger* pirate = sailing({0, 1, 0}, treasure);
        // Handed over before the first step, because that step picks the point to sail for.
        pirate->path = row();
        th::Physics2D::syncTransforms();
        step();
        EXPECT_EQ(pirate->pathAtPoint, c.pointAfterFirstStep);
        EXPECT_EQ(pirate->moveEnd, map->cellToWorld(1 + c.pointAfterFirstStep, 1));
        // The cases share one world, so everything is removed at once: a rock on layer 11 left
        // behind would also block the last case, which expects a clear line.
        th::destroyImmediate(pirate->gameObject());
        th::destroyImmediate(treasure);
        if (rock) th::destroyImmediate(rock);
    }
}

TEST_F(PathTest, PathIsSailedPointByPointToItsEndThenIdle) {
    th::GameObject* treasure = make("Treasure", {8, 1, 0});
    obstacle({1.5f, 1}, {0.2f, 0.2f}, 11);  // blocks the look-ahead from the start only
    NPCBugger* pirate = sailing({0, 1, 0}, treasure);
    pirate->setLevel(17);
    pirate->path = row();
    const float idleAt = stepUntil([&] { return pirate->currentState == NPCState::Idle; });
    ASSERT_GT(idleAt, 0.0f);
    // Index 7 is the last of the eight points, so the look-ahead stopped at the end of the path
    // and did not run past it.
    EXPECT_EQ(pirate->pathAtPoint, 7);
    EXPECT_NEAR(pirate->transform().position().x, 8.0f, 0.1f);
    EXPECT_NEAR(pirate->transform().position().y, 1.0f, 1e-4f);
}

TEST_F(PathTest, OnePointPathIsOneLegThenIdle) {
    th::GameObject* treasure = make("Treasure", {2, 1, 0});
    NPCBugger* pirate = sailing({1, 1, 0}, treasure);
    pirate->path = std::make_shared<const PathfindingAStar::Path>(PathfindingAStar::Path{{2, 1}});
    step();
    EXPECT_EQ(pirate->moveEnd, map->cellToWorld(2, 1));
    stepUntil([&] { return pirate->currentState == NPCState::Idle; }, 200);
    EXPECT_EQ(pirate->currentState, NPCState::Idle);
    // Index 0 is already the last point here, so there is nothing to look ahead to and the index
    // stays put.
    EXPECT_EQ(pirate->pathAtPoint, 0);
}

using MapSailingTest = MapTest;

// A pirate whose straight line is blocked searches a path and sails around.
TEST_F(MapSailingTest, BlockedPirateFindsItsWayAroundAWall) {
    makeLevel(LevelType::Tarnhold);
    th::GameObject* sea = drawn("Sea", {8, 8, 0}, 16, 16);
    rock({8, 6}, {0.6f, 12});  // a wall x 7.7..8.3, y 0..12; open above
    TarnholdLevel* map = makeMap(sea, 16);
    th::GameObject* treasure = make("Treasure", {14, 2, 0});
    NPCBugger* pirate = makePirate({2, 2, 0}, treasure);
    pirate->setLevel(17);
    pirate->GotoState(NPCState::Moving);
    step();
    // One step is enough for the search to be done and its result stored. The last cell is the one
    // the treasure lies in.
    ASSERT_TRUE(pirate->path);
    EXPECT_EQ(pirate->path->back(), (PathfindingAStar::Cell{14, 2}));
    float highest = 0;
    // Up over the wall and down again is about 2 x sqrt(6 x 6 + 10 x 10) = 23 units, some 12 s or
    // 600 steps at 1.9 units per second. 3000 steps leave ample room for detours and still end the
    // test if the pirate gets stuck.
    for (int i = 0; i < 3000 && th::distance(pirate->transform().position(), treasure->transform().position()) > 0.2f;
         ++i) {
        step();
        const th::Vec3 p = pirate->transform().position();
        highest = std::max(highest, p.y);
        // The forbidden band is the wall's 7.7 to 8.3 widened by 0.1 on each side, so hugging the
        // wall fails as well.
        ASSERT_FALSE(p.x > 7.6f && p.x < 8.4f && p.y < 12) << "sailed through the wall at " << p.x << ", " << p.y;
    }
    EXPECT_LT(th::distance(pirate->transform().position(), treasure->transform().position()), 0.2f);
    // The treasure lies below the wall's top, so reaching y = 12 proves that the boat went over
    // the wall.
    EXPECT_GE(highest, 12.0f);
    (void)map;
}

}  // namespace
}  // namespace pirates_test
