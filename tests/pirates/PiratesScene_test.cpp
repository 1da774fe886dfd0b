// The pirates' test scene played headless: pirates spawn, sail around the
// islands of the defence grid, stagger and sink under scripted taps, leave
// wrecks and crates, and clean themselves up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "PiratesTestSupport.h"
#include "level/ItemCrate.h"
#include "pirates/GibSmallBoat.h"
#include "pirates/NPCSpawnPoint.h"
#include "platform/core/Paths.h"

namespace pirates_test {
namespace {

class PiratesSceneTest : public PirateTest {
protected:
    void SetUp() override {
        PirateTest::SetUp();
        th::setDataSearchPath({TARNHOLD_DATA_DIR, TARNHOLD_GEN_DIR});
        th::Template::clearCache();
        ASSERT_TRUE(th::world().loadSceneFileNow("scenes/test_pirates.json")) << (logs.empty() ? "" : logs.back());
        settings = LevelSettings::instance().get();
        ASSERT_TRUE(settings);
        spawnPoint = th::findObjectOfType<NPCSpawnPoint>();
        ASSERT_TRUE(spawnPoint);
    }
    void begin() {
        step();
        gameManager = GameManager::instance();
        ASSERT_TRUE(gameManager);
        player = gameManager->player.get();
        ASSERT_TRUE(player);
        gameManager->SetMode(GameMode::Playing);
        player->gunType = Gun::FastCannon;
    }
    /// The living pirate spawned first, or nullptr.
    static NPCBugger* firstAlive() {
        for (NPCBugger* p : th::findObjectsOfType<NPCBugger>()) {
            if (p->hitpoints > 0) return p;
        }
        return nullptr;
    }
    /// Taps a pirate through the player, as a press on the screen does.
    void tap(NPCBugger* pirate) {
        player->addTouchPosition(TouchHelper(pirate->transform().position(), TapLocation::Left));
    }

    /// What a run saw.
    struct Seen {
        int wrecks = 0, crates = 0, pathsFound = 0, legs = 0, staggers = 0;
        std::set<NPCDirection> headings;
        float deepestInIsland = 0;  // how far a pirate's centre got inside an island's box
    };

    /// Plays `seconds`, tapping the oldest living pirate every `tapEvery`
    /// frames while it is under way (0: never), and notes what happened.
    Seen play(float seconds, int tapEvery) {
        Seen seen;
        std::set<const th::Object*> wrecks, crates, withPath;  // compared only, never read
        std::map<const th::Object*, th::Vec3> legEnds;
        const int frames = static_cast<int>(seconds / kStep);
        for (int f = 0; f < frames; ++f) {
            NPCBugger* target = firstAlive();
            if (tapEvery > 0 && target && f % tapEvery == 0 && target->currentState != NPCState::Idle) tap(target);
            step();
            for (GibSmallBoat* w : th::findObjectsOfType<GibSmallBoat>()) wrecks.insert(w);
            for (ItemCrate* c : th::findObjectsOfType<ItemCrate>()) crates.insert(c);
            for (NPCBugger* p : th::findObjectsOfType<NPCBugger>()) {
                if (p->path) withPath.insert(p);
                const std::string state = p->getComponent<th::Animator>()->currentStateName();
                if (state.rfind("Stagger", 0) == 0) ++seen.staggers;
                if (p->currentState == NPCState::Moving && p->moveCalculated) {
                    auto [it, fresh] = legEnds.try_emplace(p, p->moveEnd);
                    if (fresh || !(it->second == p->moveEnd)) {
                        it->second = p->moveEnd;
                        ++seen.legs;
                        seen.headings.insert(p->direction);
                        EXPECT_EQ(p->direction, NPCBugger::headingOf(p->moveStart, p->moveEnd));
                    }
                    if (p->hitpoints > 0 && th::distance(p->transform().position(), p->moveEnd) > 0.1f) {
                        EXPECT_EQ(state, std::string("Move") + directionName(p->direction));
                    }
                }
                seen.deepestInIsland = std::max(seen.deepestInIsland, depthInIslands(p->transform().position()));
            }
        }
        seen.wrecks = static_cast<int>(wrecks.size());
        seen.crates = static_cast<int>(crates.size());
        seen.pathsFound = static_cast<int>(withPath.size());
        return seen;
    }
    /// Depth of a point inside the two island boxes of the scene (0 outside).
    static float depthInIslands(th::Vec3 p) {
        struct Box {
            float cx, cy, hw, hh;
        };
        float deepest = 0;
        for (const Box& b : {Box{-0.6f, 1.5f, 1.1f, 0.8f}, Box{1.4f, -1.2f, 0.7f, 0.6f}}) {
            const float dx = b.hw - std::abs(p.x - b.cx), dy = b.hh - std::abs(p.y - b.cy);
            deepest = std::max(deepest, std::min(dx, dy));
        }
        return deepest;
    }

    LevelSettings* settings = nullptr;
    NPCSpawnPoint* spawnPoint = nullptr;
};

TEST_F(PiratesSceneTest, DefenceMapPiratesSailAroundTheIslandsSinkAndCleanUp) {
    settings->NPCMaxLevel = 1;  // every sunk pirate drops a crate
    begin();
    auto* map = th::findObjectOfType<TarnholdLevel>();
    ASSERT_TRUE(map && map->pathFinder);
    EXPECT_GT(th::world().find("BlockedMarkers")->children().size(), 100u);

    const Seen seen = play(45, 5);
    EXPECT_GE(spawnPoint->count, 4);
    EXPECT_GE(seen.pathsFound, 2) << "the straight line to the treasure is blocked by the big island";
    EXPECT_GE(seen.legs, 8);
    EXPECT_GE(seen.headings.size(), 3u);
    EXPECT_LT(seen.deepestInIsland, 0.15f) << "a pirate sailed into an island";
    EXPECT_EQ(seen.staggers, 0) << "no stagger on a defence map";
    EXPECT_GE(seen.wrecks, 3);
    EXPECT_GE(seen.crates, 3);
    EXPECT_GE(player->score, 25.0f * 10 * 3);

    // Without further shots the sunk ones, their wrecks and crates all go.
    play(12, 0);
    int pirates = 0;
    for (NPCBugger* p : th::findObjectsOfType<NPCBugger>()) {
        ++pirates;
        EXPECT_GT(p->hitpoints, 0.0f) << "a sunk pirate is still there";
    }
    EXPECT_EQ(pirates, 1) << "auto spawn keeps exactly one alive";
    EXPECT_EQ(th::findObjectsOfType<GibSmallBoat>().size(), 0u);
    EXPECT_EQ(th::findObjectsOfType<ItemCrate>().size(), 0u);
    // Effects live as long as the pirate that started them.
    std::set<const th::GameObject*> owned;
    for (NPCBugger* p : th::findObjectsOfType<NPCBugger>()) {
        for (const auto& e : p->particleObjects) owned.insert(e.get());
    }
    for (const auto& o : th::world().objects()) {
        if (o && (o->name == "HitSplinters" || o->name == "SinkSmoke")) {
            EXPECT_TRUE(owned.count(o.get())) << o->name << " outlived its pirate";
        }
    }
}

TEST_F(PiratesSceneTest, OnAWaveLevelTheSamePiratesStaggerUnderShots) {
    settings->levelType = LevelType::Corvane;
    begin();
    const Seen seen = play(20, 25);
    EXPECT_GT(seen.staggers, 0);
    EXPECT_GE(seen.wrecks, 1);
    EXPECT_GE(seen.pathsFound, 1) << "the grid is used wherever the map is";
}

}  // namespace
}  // namespace pirates_test
