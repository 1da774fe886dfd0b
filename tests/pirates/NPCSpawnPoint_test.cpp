// Spawn points: the square offset, the first pawn's box, level and target
// before the first frame, count and experience, reset, auto spawn.
#include <gtest/gtest.h>

#include "PiratesTestSupport.h"
#include "pirates/NPCSpawnPoint.h"
#include "platform/draw/Camera.h"

namespace pirates_test {
namespace {

// Checks where a spawn point puts its pirates, what it hands them and how it keeps count. SetUp
// gives each test its own level and a pawn template holding one NPCBugger. Two tests call Spawn
// themselves and read the pirate before a frame has run; the auto spawn test instead steps the
// world and lets the point do the spawning. The last argument of Spawn marks the first pawn, which
// is the one pulled towards the camera's view.
class SpawnTest : public PirateTest {
protected:
    void SetUp() override {
        PirateTest::SetUp();
        makeLevel();
        pawn = makeTemplate(R"({ "name": "Pawn", "components": [ { "type": "NPCBugger" } ] })", "pawn");
    }
    NPCSpawnPoint* makePoint(th::Vec3 at) { return make("Spawn", at)->addComponent<NPCSpawnPoint>(); }
    void makeCamera() {
        th::GameObject* cam = make("Camera", {0, 0, -10});
        cam->addComponent<th::Camera>()->orthographicSize = 5;
    }
    const th::Template* pawn = nullptr;
};

TEST_F(SpawnTest, SpawnPlacesInTheSquareAndHandsOverLevelAndTargetBeforeTheFirstFrame) {
    NPCSpawnPoint* point = makePoint({10, 20, 4});
    th::GameObject* treasure = make("Treasure");
    player->addXP(17);  // level 3 once the first spawn adds its point
    // Largest offset seen on each axis. Over 200 draws both must pass 2.8 of the 3 units allowed,
    // so a point that barely scatters its pirates fails even though it stays within the bounds.
    float maxX = 0, maxY = 0;
    for (int i = 1; i <= 200; ++i) {
        NPCBugger* pirate = point->Spawn(pawn, treasure, false);
        ASSERT_TRUE(pirate);
        const th::Vec3 p = pirate->transform().position();
        EXPECT_LE(std::abs(p.x - 10), 3.0f);
        EXPECT_LE(std::abs(p.y - 20), 3.0f);
        // The point stands at z = 4, yet its pirates belong on the z = 0 plane.
        EXPECT_EQ(p.z, 0.0f);
        maxX = std::max(maxX, std::abs(p.x - 10));
        maxY = std::max(maxY, std::abs(p.y - 20));
        EXPECT_EQ(pirate->level, player->level) << "the player's level after this spawn's point";
        if (i == 1) {
            EXPECT_EQ(pirate->level, 3.0f);
        }
        EXPECT_EQ(pirate->target.get(), treasure);
        EXPECT_EQ(pirate->npcNumber, -1) << "not initialised yet";
        EXPECT_EQ(point->count, i);
        EXPECT_EQ(point->GetLastSpawned(), pirate);
    }
    EXPECT_GT(maxX, 2.8f) << "a square, not a circle";
    EXPECT_GT(maxY, 2.8f);
    // Each spawn is worth one point of experience, on top of the 17 given before the loop.
    EXPECT_EQ(player->xp, 17.0f + 200.0f);
    point->Reset();
    EXPECT_EQ(point->GetLastSpawned(), nullptr);
    EXPECT_EQ(point->count, 0);
}

// The first pawn is pulled into 1.1 x the visible area: the camera shows
// 10 units of height on a 540 x 960 screen, so the box is +-3.09375 x +-5.5.
TEST_F(SpawnTest, FirstPawnIsPulledToTheBoxJustOutsideTheScreen) {
    makeCamera();
    struct Case {
        th::Vec3 drawn, placed;
    };
    const float hw = 1.1f * 5 * (540.0f / 960.0f);
    // Each axis is clamped by itself: (-30, 40) is pulled in on both, (0, -8) only in y, and (1,
    // -2) already lies inside and stays put.
    for (const Case& c : {Case{{20, 0, 0}, {hw, 0, 0}}, Case{{1, -2, 0}, {1, -2, 0}},
                          Case{{-30, 40, 0}, {-hw, 5.5f, 0}}, Case{{0, -8, 0}, {0, -5.5f, 0}}}) {
        NPCSpawnPoint* point = makePoint(c.drawn);
        // Without a random offset the drawn position is the point's own, so the results can be
        // compared exactly.
        point->randomRadius = 0;
        NPCBugger* first = point->Spawn(pawn, nullptr, true);
        EXPECT_NEAR(first->transform().position().x, c.placed.x, 1e-5f);
        EXPECT_NEAR(first->transform().position().y, c.placed.y, 1e-5f);
        NPCBugger* later = point->Spawn(pawn, nullptr, false);
        EXPECT_EQ(later->transform().position(), c.drawn) << "only the first pawn is pulled in";
    }
}

TEST_F(SpawnTest, AutoSpawnKeepsOnePirateAlive) {
    NPCSpawnPoint* point = makePoint({0, 0, 0});
    point->autoSpawn = true;
    point->NPCs = {pawn};
    point->target = make("Treasure", {5, 0, 0});
    step();  // the point's start spawns
    ASSERT_EQ(point->count, 1);
    NPCBase* first = point->GetLastSpawned();
    // While the first pirate lives, further frames must not add a second one.
    steps(3);
    EXPECT_EQ(point->count, 1);
    first->ApplyDamage(DamageType::Hit, 100, 1);
    step();
    EXPECT_EQ(point->count, 2);
    // The sunk pirate is only compared by address from here on, as it may already be gone.
    EXPECT_NE(point->GetLastSpawned(), first);
    EXPECT_EQ(static_cast<NPCBugger*>(point->GetLastSpawned())->target.get(), point->target.get());
}

}  // namespace
}  // namespace pirates_test
