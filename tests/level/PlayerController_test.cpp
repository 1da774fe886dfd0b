/*
 * Checks the player from the press on the screen to the final score. A press is judged by screen
 * half and by the state of both cannons; an accepted one is queued in user_touches and searches
 * for a target over a few fixed steps. The first tests cover this judging, the next the choice
 * among the objects hit and the delivery of the shot, and the rest the gun upgrades and the
 * totals. Times are level times, and the stamps left by one press decide the next, so tests that
 * run several cases on one player reset it in between.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "LevelTestSupport.h"
#include "game/GamePlatform.h"
#include "level/ItemCrate.h"
#include "pirates/NPCBugger.h"
#include "pirates/PointsEffect.h"
#include "platform/physics/Physics2D.h"
#include "progress/HighScores.h"

namespace th::test {
namespace {

using PlayerControllerTest = LevelTest;

// --- judging taps -----------------------------------------------------------------

struct TapStep {
    double time;           // level time of the press
    Vec2 pos;              // screen point
    TapLocation expected;  // None = refused
};

// The steps of one case share a timeline, so each press depends on the cannons fired before it.
struct TapCase {
    const char* name;
    std::vector<TapStep> steps;
};

// A cannon reloads for 0.75 s, and a press on its half meanwhile is taken by the other cannon.
// Covering closes that half for 0.25 s: after a cover at 10.7 it opens at 10.95, so 10.9 is
// refused although the right cannon was ready from 10.75, and 11.0 fires. The expected location is
// the half pressed, not the cannon used.
TEST_F(PlayerControllerTest, SeparateTapsFireOrBorrowTheOtherCannon) {
    const std::vector<TapCase> cases = {
        {"right, cover by the left, both reloading",
         {{10.0, kRight, TapLocation::Right}, {10.3, kRight, TapLocation::Right}, {10.4, kRight, TapLocation::None}}},
        {"the covered half stays closed for 0.25 s",
         {{10.0, kRight, TapLocation::Right},
          {10.7, kRight, TapLocation::Right},
          {10.9, kRight, TapLocation::None},
          {11.0, kRight, TapLocation::Right}}},
        {"left half mirrors the right",
         {{10.0, kLeft, TapLocation::Left}, {10.3, kLeft, TapLocation::Left}, {10.4, kLeft, TapLocation::None}}},
        {"one cannon per half after reloads",
         {{10.0, kLeft, TapLocation::Left}, {10.1, kRight, TapLocation::Right}, {10.8, kLeft, TapLocation::Left}}},
        {"the exact middle is the left half",
         {{10.0, {270, 10}, TapLocation::Left}, {10.1, {271, 10}, TapLocation::Right}}},
    };
    for (const TapCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the tap count and the reload stamps, so that the count can start from 0 and no
        // earlier case closes a half.
        player->LevelReset();
        // Level time runs on from case to case, so the press times are taken from here.
        double base = Time::levelTime();
        int taps = 0;
        for (const TapStep& s : c.steps) {
            advanceTo(base + s.time);
            tap(s.pos);
            if (s.expected != TapLocation::None) ++taps;
            // Checked after refused presses too, which must leave the count as it was.
            EXPECT_EQ(player->totalTaps, taps) << "press at " << s.time;
            if (s.expected != TapLocation::None) {
                ASSERT_FALSE(player->user_touches.empty());
                EXPECT_EQ(player->user_touches.back().location, s.expected) << "press at " << s.time;
            } else {
                EXPECT_TRUE(failSoundPlaying()) << "a refused separate tap plays the fail sound";
            }
        }
        // Let queued taps run out before the next case.
        advanceTo(Time::levelTime() + 1.0);
        EXPECT_TRUE(player->user_touches.empty());
        advanceTo(Time::levelTime() + 20.0);
    }
}

// Two kinds of stamp are kept: touch times go with the cannon that fired, double-fire times with
// the half that was covered. The second shot is fired by the left cannon for the right half, so
// 10.3 lands in touchLeftTime and doubleFireRightTime.
TEST_F(PlayerControllerTest, ReloadStampsRecordTheFiringCannon) {
    advanceTo(10.0);
    tap(kRight);
    advanceTo(10.3);
    tap(kRight);  // the left cannon covers the right half
    EXPECT_FLOAT_EQ(player->touchRightTime, 10.0f);
    EXPECT_FLOAT_EQ(player->touchLeftTime, 10.3f);
    EXPECT_FLOAT_EQ(player->doubleFireRightTime, 10.3f);
    EXPECT_FLOAT_EQ(player->doubleFireLeftTime, 0);
    // 10.3 + 0.375 is half of the 0.75 s reload.
    advanceTo(10.675);  // half-way through the left cannon's reload
    EXPECT_NEAR(player->getLeftGunFireReloadPerc(), 0.5f, 1e-4);
    // The reload share is 0 both for a cannon that is ready and for one that has just fired; the
    // HUD gauge, in contrast, shows a ready cannon as full.
    advanceTo(11.2);  // both reloaded: the gauges drop to 0
    EXPECT_EQ(player->getLeftGunFireReloadPerc(), 0);
    EXPECT_EQ(player->getRightGunFireReloadPerc(), 0);
}

TEST_F(PlayerControllerTest, DraggingFiresWhenReadyHoldingStillDoesNot) {
    advanceTo(10.0);
    input(touchFrame(kRight, TouchPhase::Began));
    EXPECT_EQ(player->totalTaps, 1);
    EXPECT_TRUE(player->touchHeld);
    advanceTo(10.3);
    input(touchFrame(kRight, TouchPhase::Moved));  // right reloading, no cover while held
    EXPECT_EQ(player->totalTaps, 1);
    EXPECT_FALSE(failSoundPlaying()) << "a held press is refused silently";
    // 0.8 s after the first shot, so the reload is over and the moving finger fires again.
    advanceTo(10.8);
    input(touchFrame(kRight, TouchPhase::Moved));  // right reloaded
    EXPECT_EQ(player->totalTaps, 2);
    // Again 0.8 s after the last shot: the cannon is ready, so only the resting finger holds the
    // fire.
    advanceTo(11.6);
    input(touchFrame(kRight, TouchPhase::Stationary));  // still finger: nothing
    EXPECT_EQ(player->totalTaps, 2);
    input(touchFrame(kRight, TouchPhase::Ended));
    EXPECT_FALSE(player->touchHeld);
}

TEST_F(PlayerControllerTest, HoldingTheMouseFiresOnEveryFrameACannonIsReady) {
    advanceTo(10.0);
    InputFrame held;
    held.mouseHeld[0] = true;
    held.mousePosition = kRight;
    // 0.1 s frames from 10.0 to 12.0: the right cannon fires at 10.0, 10.8,
    // 11.6 (strictly more than 0.75 s apart); the left never covers while held.
    for (int i = 0; i <= 20; ++i) frame(i == 0 ? 0 : 0.1, held);
    EXPECT_EQ(player->totalTaps, 3);
    EXPECT_EQ(player->touchLeftTime, 0);
    InputFrame up;
    up.mouseReleased[0] = true;
    frame(0, up);
    EXPECT_FALSE(player->touchHeld);
}

TEST_F(PlayerControllerTest, InputOutsidePlayingIsIgnored) {
    advanceTo(10.0);
    gm->SetMode(GameMode::Paused);
    tap(kRight);
    input(touchFrame(kRight, TouchPhase::Began));
    EXPECT_EQ(player->totalTaps, 0);
    // The press must not be remembered either, or play would resume with a finger that counts as
    // held.
    EXPECT_FALSE(player->touchHeld);
}

TEST_F(PlayerControllerTest, LevelResetClearsTheCoverStamps) {
    // A cover stamp from a long previous level must not close a half of the
    // next level, whose clock starts again from 0.
    player->doubleFireRightTime = 250;
    player->touchLeftTime = 250;
    player->gunType = Gun::MachineGun;
    player->score = 99;
    player->LevelReset();
    EXPECT_EQ(player->doubleFireRightTime, 0);
    EXPECT_EQ(player->doubleFireLeftTime, 0);
    EXPECT_EQ(player->touchLeftTime, 0);
    EXPECT_EQ(player->gunType, Gun::Default);
    EXPECT_EQ(player->score, 0);
    advanceTo(10.0);
    // With a stamp of 250 left over, the time since the last cover would be 10 - 250, and the half
    // would stay closed until the clock had passed 250.
    tap(kRight);
    tap(kRight);  // same moment: the left cannon covers
    EXPECT_EQ(player->totalTaps, 2);
}

// --- choosing the target -------------------------------------------------------------

TEST_F(PlayerControllerTest, TargetRuleExplosiveCratesAndPiratesOnBodiesOnly) {
    auto crate = [&](CrateType type) {
        GameObject* o = world().create("crate");
        o->addComponent<ItemCrate>()->crateType = type;
        return o;
    };
    GameObject* pirateA = world().create("pirate A");
    pirateA->addComponent<NPCBugger>();
    GameObject* pirateB = world().create("pirate B");
    pirateB->addComponent<NPCBugger>();
    GameObject* food = crate(CrateType::Food);
    GameObject* empty = crate(CrateType::Empty);
    GameObject* bomb = crate(CrateType::Explosive);
    GameObject* rock = world().create("rock");

    struct Case {
        const char* name;
        std::vector<TapHit> hits;
        GameObject* expected;
    };
    // The order within each list is part of the case: bomb then pirate gives the pirate, pirate
    // then bomb gives the bomb.
    const std::vector<Case> cases = {
        {"nothing", {}, nullptr},
        {"not on a rigid body", {{pirateA, false}}, nullptr},
        {"plain object", {{rock, true}}, nullptr},
        {"explosive crate after a pirate", {{pirateA, true}, {bomb, true}}, bomb},
        {"explosive crate before a pirate", {{bomb, true}, {pirateA, true}}, pirateA},
        {"two pirates: the last", {{pirateA, true}, {pirateB, true}}, pirateB},
        {"a crate never replaces a target", {{pirateA, true}, {food, true}}, pirateA},
        {"first crate kept", {{food, true}, {empty, true}}, food},
        {"explosive replaces a crate", {{food, true}, {bomb, true}}, bomb},
        {"body-less pirate skipped", {{food, true}, {pirateA, false}}, food},
    };
    for (const Case& c : cases) EXPECT_EQ(chooseTapTarget(c.hits), c.expected) << c.name;
}

// --- delivering shots ------------------------------------------------------------------

class TapDeliveryTest : public PlayerControllerTest {
protected:
    /// A pirate with a body and a collider of radius 0.4, far from the taps.
    NPCBugger* pirate(Vec3 at = {20, 20, 0}) {
        GameObject* o = world().create("pirate");
        o->transform().setPosition(at);
        o->addComponent<RigidBody2D>();
        o->addComponent<CircleCollider2D>()->radius = 0.4f;
        auto* npc = o->addComponent<NPCBugger>();
        npc->minWaitDuration = 1000;  // keeps it idle: the test moves it
        return npc;
    }
    // Setting the transform alone would leave the collider at its old place for the next search,
    // so the physics world is brought up to date at once.
    void moveTo(NPCBugger* npc, Vec3 p) {
        npc->transform().setPosition(p);
        Physics2D::syncTransforms();
    }
};

// A queued tap looks for a target in five fixed steps. A pirate that arrives after 0 to 4 empty
// searches is hit; after 5 the tap has run out. A hit takes 10 of the 100 hitpoints.
TEST_F(TapDeliveryTest, ATapHitsAPirateThatSailsUnderItWithinFiveFixedSteps) {
    struct Case {
        int stepsAway;  // fixed steps the tap searches before the pirate arrives
        bool hit;
    };
    for (Case c : std::vector<Case>{{0, true}, {2, true}, {4, true}, {5, false}, {7, false}}) {
        SCOPED_TRACE(testing::Message() << c.stepsAway << " steps away");
        player->LevelReset();
        NPCBugger* npc = pirate();
        frame(0.02);  // its first frame
        advanceTo(Time::levelTime() + 1);
        // The pirate is placed in world space, so the screen point of the tap is converted with
        // the game's own mapping.
        const Vec3 point = game_platform::screenToWorld(kRight);
        tap(kRight);
        ASSERT_EQ(player->user_touches.size(), 1u);
        for (int i = 0; i < c.stepsAway; ++i) frame(0.02);
        moveTo(npc, point);
        // Enough steps for the last search of a tap that is still alive. With 0 steps away only
        // three of the five searches have gone by, so the empty queue also shows that a hit ends
        // the tap early.
        frames(3, 0.02);
        EXPECT_EQ(npc->hitpoints, c.hit ? 90 : 100);
        EXPECT_EQ(player->totalHits, c.hit ? 1 : 0);
        EXPECT_EQ(player->totalTaps, 1);
        EXPECT_TRUE(player->user_touches.empty());
        // The next case taps the same point, and a pirate left there would take its shot.
        destroyImmediate(npc->gameObject());
    }
}

// Both pirates are on rigid bodies at the same point, so the rule that the last pirate wins
// decides between them.
TEST_F(TapDeliveryTest, OverlappingPiratesTheLastListedIsHitOnce) {
    advanceTo(10);
    const Vec3 point = game_platform::screenToWorld(kLeft);
    NPCBugger* first = pirate(point);
    NPCBugger* second = pirate(point);
    frame(0.02);
    tap(kLeft);
    // One step more than a tap lives, so a second hit from the same tap would have shown by now.
    frames(6, 0.02);
    EXPECT_EQ(first->hitpoints, 100);
    EXPECT_EQ(second->hitpoints, 90);
    EXPECT_EQ(player->totalHits, 1);
}

// --- guns ----------------------------------------------------------------------------

TEST_F(PlayerControllerTest, UpgradesByExperienceLevel) {
    struct Case {
        float level;
        int upgrades;
        Gun expected;
        double lasts;  // seconds the upgrade lasts
    };
    const std::vector<Case> cases = {
        {1, 1, Gun::FastCannon, 10}, {16, 2, Gun::FastCannon, 10}, {17, 1, Gun::FastCannon, 10},
        {17, 2, Gun::MachineGun, 5}, {17, 3, Gun::MachineGun, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", " << c.upgrades << " upgrades");
        player->LevelReset();
        player->level = c.level;
        double start = Time::levelTime() + 1;
        advanceTo(start);
        // All upgrades come at the same moment, and two at level 16 still last 10 s, so the times
        // do not add up.
        for (int i = 0; i < c.upgrades; ++i) player->UpgradeCannon();
        EXPECT_EQ(player->gunType, c.expected);
        // This is the share of the upgrade time that is left, not seconds, so it starts at 1 for
        // both guns.
        EXPECT_FLOAT_EQ(player->getGunUpgradeTime(), 1.0f);
        // The checks 0.05 s before and after the end pin down when the default gun comes back.
        advanceTo(start + c.lasts - 0.05);
        EXPECT_EQ(player->gunType, c.expected);
        advanceTo(start + c.lasts + 0.05);
        EXPECT_EQ(player->gunType, Gun::Default);
    }
}

TEST_F(PlayerControllerTest, AMachineGunUpgradeBelowLevel17FallsBackToTheFastCannon) {
    // Set directly, because upgrades at level 5 do not lead to the machine gun.
    player->gunType = Gun::MachineGun;
    player->level = 5;
    player->UpgradeCannon();
    EXPECT_EQ(player->gunType, Gun::FastCannon);
}

// --- tally ---------------------------------------------------------------------------

TEST_F(PlayerControllerTest, ExperienceLevelIsOnePerNinePoints) {
    struct Case {
        float add;
        float level;
    };
    for (Case c : std::vector<Case>{{8, 1}, {1, 2}, {8, 2}, {1, 3}, {27, 6}}) {
        player->addXP(c.add);
        EXPECT_EQ(player->level, c.level) << "at xp " << player->xp;
    }
}

// The bonus rows fit 10 points for each second under maxLevelTime + 30: 200 s of 300 gives 10 *
// 130 = 1300, and 400 s gives 10 * -70 = -700. It is paid for won Corvane and open-waters levels.
// Only the Corvane type offers its score to the high scores, and it does so even when the level is
// lost.
TEST_F(PlayerControllerTest, GameEndTotalsByLevelType) {
    struct Case {
        const char* name;
        LevelType type;
        bool complete;
        float score;
        float levelTime;
        int wave;
        float bonus;
        bool offered;  // offered to the level's high scores
    };
    const std::vector<Case> cases = {
        {"Corvane won", LevelType::Corvane, true, 2000, 200, 3, 1300, true},
        {"Corvane lost", LevelType::Corvane, false, 2000, 200, 3, 0, true},
        {"Corvane far over budget", LevelType::Corvane, true, 2000, 400, 3, -700, true},
        {"open waters", LevelType::CorvaneOpen, true, 1000, 250, 4, 800, false},
        {"Tarnhold won", LevelType::Tarnhold, true, 2000, 200, 3, 0, false},
        {"Tarnhold lost", LevelType::Tarnhold, false, 2000, 200, 3, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the score stored by the case before, since a lower one would not replace it and
        // the cases that offer nothing expect 0.
        std::filesystem::remove(saveDir / "CorvaneScores3.gd");
        settings->levelType = c.type;
        settings->levelNum = 1;
        settings->maxLevelTime = 300;
        settings->levelTime = c.levelTime;
        player->score = c.score;
        player->wave = c.wave;
        player->GameEnd(c.complete);
        EXPECT_FLOAT_EQ(player->bonus, c.bonus);
        EXPECT_FLOAT_EQ(player->final_score, c.score + c.bonus);
        HighScores stored;
        stored.Load();
        // Read back through a fresh HighScores, so the value comes from the save.
        EXPECT_EQ(stored.GetScore(1), c.offered ? static_cast<int>(c.score + c.bonus) : 0);
    }
}

// A half goes to the even neighbour: 12.5 shows 12 but 13.5 shows 14, and -2.5 shows -2. A score
// of zero makes no pop-up at all.
TEST_F(PlayerControllerTest, ScorePopUpsRoundHalvesToEven) {
    player->scoreEffect = makeTemplate({{"name", "pop"}, {"components", {{{"type", "PointsEffect"}}}}});
    struct Case {
        float score;
        bool made;
        int shown;
    };
    for (Case c :
         std::vector<Case>{{12.5f, true, 12}, {13.5f, true, 14}, {-2.5f, true, -2}, {25, true, 25}, {0, false, 0}}) {
        // Pop-ups from earlier cases may still be there, so the count is compared with the one
        // just before the call.
        auto before = world().findObjectsOfType<PointsEffect>().size();
        player->addScoreEffect({1, 2, 0}, c.score);
        auto pops = world().findObjectsOfType<PointsEffect>();
        if (!c.made) {
            EXPECT_EQ(pops.size(), before) << c.score;
        } else {
            ASSERT_EQ(pops.size(), before + 1) << c.score;
            EXPECT_EQ(pops.back()->score, c.shown) << c.score;
        }
    }
    EXPECT_EQ(roundHalfToEven(2.5f), 2);
    EXPECT_EQ(roundHalfToEven(3.5f), 4);
}

TEST_F(PlayerControllerTest, DestroyResetsAndRemovesThePlayerAtOnce) {
    // The reference is checked without running a frame, so a removal put off to the end of the
    // frame would fail here.
    Ref<GameObject> object(player->gameObject());
    player->score = 10;
    player->Destroy();
    EXPECT_FALSE(object);
}

}  // namespace
}  // namespace th::test
