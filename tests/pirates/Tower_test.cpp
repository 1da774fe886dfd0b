// Towers: the range list kept from overlap reports, the choice of the living
// pirate nearest the treasure, the reload by gun type, misses, and no shots
// without a target or outside play. Boats here stand still and count the
// shots they receive.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PiratesTestSupport.h"
#include "level/Treasure.h"
#include "pirates/NPCBase.h"
#include "pirates/NPCBugger.h"
#include "pirates/Tower.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Physics2D.h"

namespace pirates_test {
namespace {

/// An NPC that stays where it is put and counts the shots it receives.
class TowerTestBoat : public NPCBase {
public:
    int shots = 0;
    void MouseClick() { ++shots; }
};

TH_COMPONENT(TowerTestBoat) { type.base<NPCBase>().method("MouseClick", &TowerTestBoat::MouseClick); }

class TowerTest : public PirateTest {
protected:
    void SetUp() override {
        PirateTest::SetUp();
        makeLevel(LevelType::Tarnhold);
        treasure = make("Treasure", {0, -5, 0});
        treasure->addComponent<Treasure>();
    }

    /// A tower at `at` whose range is a trigger circle of `radius`, with the
    /// children a tower template has; started by one frame.
    Tower* makeTower(th::Vec3 at, float radius, Gun gun = Gun::Default) {
        th::GameObject* root = make("Tower", at);
        root->addComponent<th::RigidBody2D>()->bodyType = th::BodyType2D::Kinematic;
        th::GameObject* cannon = th::world().create("Cannon", root);
        th::world().create("Nozzle", cannon)->transform().setLocalPosition({0.5f, 0, 0});
        th::GameObject* range = th::world().create("Range", root);
        auto* circle = range->addComponent<th::CircleCollider2D>();
        circle->radius = radius;
        circle->isTrigger = true;
        Tower* tower = root->addComponent<Tower>();
        tower->gunType = gun;
        step();
        return tower;
    }
    /// A boat body of radius 0.5 at `at`.
    TowerTestBoat* boat(th::Vec3 at, float hitpoints = 100) {
        th::GameObject* o = make("Boat", at);
        o->addComponent<th::RigidBody2D>()->bodyType = th::BodyType2D::Kinematic;
        o->addComponent<th::CircleCollider2D>()->radius = 0.5f;
        auto* b = o->addComponent<TowerTestBoat>();
        b->hitpoints = hitpoints;
        return b;
    }
    /// Steps until the level time passes `t`.
    void runUntil(float t) {
        while (th::Time::levelTime() <= t) step();
    }
    /// Steps `n` frames and counts the frames on which the tower fired.
    int countFires(Tower* tower, int n) {
        int fires = 0;
        for (int i = 0; i < n; ++i) {
            const float before = tower->fireTime;
            step();
            if (tower->fireTime != before) ++fires;
        }
        return fires;
    }

    th::GameObject* treasure = nullptr;
};

TEST_F(TowerTest, StartFindsTheChildrenAndTheTreasure) {
    Tower* tower = makeTower({0, 0, 0}, 3);
    EXPECT_EQ(tower->cannon.get(), th::world().find("Tower/Cannon"));
    EXPECT_EQ(tower->cannonNozzle.get(), th::world().find("Tower/Cannon/Nozzle")) << "the nozzle may sit on the cannon";
    EXPECT_EQ(tower->range.get(), th::world().find("Tower/Range"));
    EXPECT_EQ(tower->treasure.get(), treasure);
    EXPECT_TRUE(tower->posInRange({0, 2.9f}));
    EXPECT_FALSE(tower->posInRange({0, 3.1f}));
}

TEST_F(TowerTest, ShootsTheLivingListedPirateNearestTheTreasure) {
    Tower* tower = makeTower({0, 0, 0}, 3);
    TowerTestBoat* far = boat({0, 2, 0});          // 7 from the treasure
    TowerTestBoat* near = boat({1, -1, 0});        // about 4.1
    TowerTestBoat* sunk = boat({0, -2.4f, 0}, 0);  // nearest, but sunk
    TowerTestBoat* outside = boat({0, -3.3f, 0});  // body overlaps the range, centre outside it
    step();
    ASSERT_EQ(tower->inRange.size(), 3u) << "the boat whose centre is outside the range is not listed";
    EXPECT_EQ(tower->chooseTarget(), near);

    runUntil(5);
    EXPECT_GE(near->shots, 4);
    EXPECT_EQ(far->shots, 0);
    EXPECT_EQ(sunk->shots, 0);
    EXPECT_EQ(outside->shots, 0);

    // Once the nearest sinks, the next one in range is shot.
    near->hitpoints = 0;
    runUntil(10);
    EXPECT_GE(far->shots, 4);
    EXPECT_EQ(outside->shots, 0);

    // A boat that sails off is dropped from the list when its overlap ends.
    far->transform().setPosition({0, 20, 0});
    steps(2);
    for (const auto& entry : tower->inRange) EXPECT_NE(entry.get(), far);
}

// Towers of one kind reload alike and fire in the same steps; a pirate takes
// one shot a step, so the second tower shoots another pirate instead of
// wasting its shot on the one already hit.
TEST_F(TowerTest, TowersFiringInOneStepShootDifferentPirates) {
    Tower* a = makeTower({-1, 0, 0}, 10, Gun::FastCannon);
    Tower* b = makeTower({1, 0, 0}, 10, Gun::FastCannon);
    std::vector<NPCBugger*> pirates;
    for (float x : {-0.5f, 0.5f}) {
        NPCBugger* p = makePirate({x, -1, 0});
        p->gameObject()->addComponent<th::RigidBody2D>()->bodyType = th::BodyType2D::Kinematic;
        p->gameObject()->addComponent<th::CircleCollider2D>()->radius = 0.45f;
        pirates.push_back(p);
    }
    step();
    ASSERT_EQ(a->inRange.size(), 2u);
    ASSERT_EQ(b->inRange.size(), 2u);
    const float full = pirates[0]->hitpoints;
    int fires = 0;
    for (int i = 0; i < 200; ++i) {
        const float fa = a->fireTime, fb = b->fireTime;
        step();
        fires += (a->fireTime != fa) + (b->fireTime != fb);
    }
    ASSERT_GT(fires, 10);
    const float taken = 2 * full - pirates[0]->hitpoints - pirates[1]->hitpoints;
    EXPECT_LT(pirates[0]->hitpoints, full);
    EXPECT_LT(pirates[1]->hitpoints, full);
    // Only misses (about one in twenty) lose a shot's 10 hitpoints.
    EXPECT_GE(taken, 10.0f * static_cast<float>(fires) * 0.8f) << fires << " shots fired";
}

TEST_F(TowerTest, OfTwoAtEqualDistanceTheOneThatEnteredFirstIsShot) {
    for (float firstX : {-1.0f, 1.0f}) {
        SCOPED_TRACE(firstX);
        Tower* tower = makeTower({0, 0, 0}, 3);
        TowerTestBoat* first = boat({firstX, 0, 0});
        TowerTestBoat* second = boat({-firstX, 10, 0});
        step();
        second->transform().setPosition({-firstX, 0, 0});
        step();
        ASSERT_EQ(tower->inRange.size(), 2u);
        EXPECT_EQ(tower->inRange[0].get(), first);
        runUntil(th::Time::levelTime() + 4);
        EXPECT_GE(first->shots, 3);
        EXPECT_EQ(second->shots, 0);
        th::destroyImmediate(tower->gameObject());
        th::destroyImmediate(first->gameObject());
        th::destroyImmediate(second->gameObject());
    }
}

TEST_F(TowerTest, ReloadFollowsTheGunType) {
    struct Case {
        Gun gun;
        float reload;
    };
    for (const Case& c :
         {Case{Gun::None, 0}, Case{Gun::Default, 0.75f}, Case{Gun::FastCannon, 0.5f}, Case{Gun::MachineGun, 0.15f}}) {
        SCOPED_TRACE(static_cast<int>(c.gun));
        Tower* tower = makeTower({0, 0, 0}, 3, c.gun);
        TowerTestBoat* target = boat({0, 1, 0}, 1e9f);
        runUntil(th::Time::levelTime() + 1);
        float last = tower->fireTime;
        ASSERT_GT(last, 0);
        int fires = 0;
        for (int i = 0; i < 150; ++i) {
            step();
            if (tower->fireTime == last) continue;
            const float gap = tower->fireTime - last;
            // The first frame strictly past the reload: never sooner, at most one frame later.
            EXPECT_GT(gap, c.reload);
            EXPECT_LE(gap, c.reload + static_cast<float>(kStep) + 1e-3f);
            last = tower->fireTime;
            ++fires;
        }
        if (c.gun == Gun::None) {
            EXPECT_EQ(fires, 150) << "with no reload the tower fires on every frame";
        }
        EXPECT_GT(target->shots, 0);
        th::destroyImmediate(tower->gameObject());
        th::destroyImmediate(target->gameObject());
    }
}

TEST_F(TowerTest, AboutOneShotInTwentyMissesButStillFiresTheEffect) {
    Tower* tower = makeTower({2, 0, 0}, 3, Gun::None);
    tower->fireEffect = makeTemplate(R"({ "name": "Flash" })", "flash");
    TowerTestBoat* target = boat({2, 1, 0}, 1e9f);
    runUntil(1);
    th::GameObject* nozzle = tower->cannonNozzle.get();
    const std::size_t effectsBefore = nozzle->children().size();
    const int shotsBefore = target->shots;

    const int fires = countFires(tower, 2000);
    const int hits = target->shots - shotsBefore;
    EXPECT_EQ(fires, 2000);
    EXPECT_EQ(nozzle->children().size() - effectsBefore, 2000u) << "every shot shows the muzzle effect";
    EXPECT_GT(2000 - hits, 50) << "about 5 % miss";
    EXPECT_LT(2000 - hits, 160);

    th::GameObject* effect = nozzle->children().back();
    EXPECT_EQ(effect->name, "Flash");
    const th::Vec3 at = effect->transform().position(), want = nozzle->transform().position();
    EXPECT_NEAR(at.x, want.x, 1e-5f);
    EXPECT_NEAR(at.y, want.y, 1e-5f);

    // The player's tap that names a tower fires it by name.
    const float t = th::Time::levelTime();
    EXPECT_EQ(th::world().sendMessage(tower->gameObject(), "FireCannon"), 1);
    EXPECT_EQ(tower->fireTime, t);
}

TEST_F(TowerTest, NoTargetNoShotAndNoReloadSpent) {
    Tower* tower = makeTower({0, 0, 0}, 3);
    TowerTestBoat* sunk = boat({0, 1, 0}, 0);
    TowerTestBoat* destroyed = boat({0, -1, 0});
    steps(2);
    ASSERT_EQ(tower->inRange.size(), 2u);
    // Listed but destroyed: out of the choice at once.
    th::destroyImmediate(destroyed->gameObject());
    runUntil(2);
    EXPECT_EQ(tower->fireTime, 0) << "a sunk or vanished pirate spends no reload";
    EXPECT_EQ(sunk->shots, 0);
    EXPECT_FALSE(tower->chooseTarget());
}

TEST_F(TowerTest, HoldsFireWhileTheGameIsNotPlaying) {
    Tower* tower = makeTower({0, 0, 0}, 3);
    TowerTestBoat* target = boat({0, 1, 0}, 1e9f);
    runUntil(1);
    ASSERT_GT(tower->fireTime, 0);
    for (GameMode mode : {GameMode::Paused, GameMode::GameOver, GameMode::LevelComplete}) {
        SCOPED_TRACE(static_cast<int>(mode));
        gameManager->SetMode(mode);
        tower->fireTime = 0;  // a gun that has reloaded
        const int shots = target->shots;
        steps(20);
        EXPECT_EQ(tower->fireTime, 0);
        EXPECT_EQ(target->shots, shots);
        gameManager->SetMode(GameMode::Playing);
        step();
        EXPECT_GT(tower->fireTime, 0) << "fires on the first frame of play";
    }
}

}  // namespace
}  // namespace pirates_test
