/*
 * Breaks, blows up and ages item crates on the level clock, then checks the points, guns, wrecks
 * and sunk pirates that follow. Crates are clicked directly through MouseClick, not by screen
 * input, and the clock is then moved to either side of the moment at which something should
 * happen. Points land within the click itself, while the wreck, the gun or the explosion come
 * about 0.35 s later, so frames must run in between. The last test follows the cannon upgrade
 * animation instead of a crate.
 */
#include <gtest/gtest.h>

#include <set>

#include "LevelTestSupport.h"
#include "game/GamePlatform.h"
#include "level/ItemCrate.h"
#include "pirates/NPCBugger.h"
#include "pirates/PointsEffect.h"
#include "platform/physics/Physics2D.h"

namespace th::test {
namespace {

class ItemCrateTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        player->scoreEffect = makeTemplate({{"name", "pop"}, {"components", {{{"type", "PointsEffect"}}}}});
        wreck = makeTemplate({{"name", "crate wreck"}});
        // Zero means "not started" for the explode and fade times checked below, so the clock has
        // to be well past zero before a crate records one.
        advanceTo(10.0);
    }
    ItemCrate* makeCrate(CrateType type) {
        GameObject* o = world().create("crate");
        auto* c = o->addComponent<ItemCrate>();
        c->crateType = type;
        c->gibbs_model = wreck;
        // The type and wreck are set before this frame so that the crate's start sees them; its
        // zero length leaves the level time, and so the crate's age, untouched.
        frame(0);  // start
        return c;
    }
    int wrecks() const {
        int n = 0;
        for (const auto& o : world().objects()) {
            // Counts by the name given to the wreck template in SetUp; the two names must stay the
            // same. Empty entries in the object list are skipped.
            if (o && o->name == "crate wreck") ++n;
        }
        return n;
    }
    // Owned by the fixture's template list, which keeps it for the test's lifetime.
    const Template* wreck = nullptr;
};

TEST_F(ItemCrateTest, OneTapBreaksACrateAndTheRewardComesAfterTheBreakPause) {
    struct Case {
        CrateType type;
        float points;
        Gun gun;
        bool explodes;
    };
    const std::vector<Case> cases = {
        {CrateType::Empty, 0, Gun::Default, false},
        {CrateType::Food, 5, Gun::Default, false},
        {CrateType::Cannon, 10, Gun::FastCannon, false},
        {CrateType::Explosive, 15, Gun::Default, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // The score is compared as a total and the gun must be the default one until the reward,
        // so nothing may carry over from the case before.
        player->LevelReset();
        ItemCrate* crate = makeCrate(c.type);
        // Wrecks and pops from earlier cases may still be in the world, so only the increase over
        // these counts is checked.
        const int wrecksBefore = wrecks();
        const auto popsBefore = world().findObjectsOfType<PointsEffect>().size();
        const double tapAt = Time::levelTime();
        crate->MouseClick();
        EXPECT_EQ(crate->hitpoints, 0);
        EXPECT_FLOAT_EQ(player->score, c.points) << "points at once";
        EXPECT_EQ(world().findObjectsOfType<PointsEffect>().size(), popsBefore + (c.points > 0 ? 1 : 0));
        crate->MouseClick();
        EXPECT_FLOAT_EQ(player->score, c.points) << "a broken crate takes no more hits";

        // The two times stand either side of the 0.35 s pause: after a tap at 10.0 the crate is
        // still whole at 10.34 and killed by 10.36.
        advanceTo(tapAt + 0.34);
        EXPECT_FALSE(crate->killed);
        EXPECT_EQ(player->gunType, Gun::Default);
        advanceTo(tapAt + 0.36);
        EXPECT_TRUE(crate->killed);
        EXPECT_EQ(wrecks(), wrecksBefore + 1);
        EXPECT_EQ(player->gunType, c.gun);
        EXPECT_EQ(crate->explodeStartTime != 0, c.explodes);
        advanceTo(Time::levelTime() + 12);
    }
}

TEST_F(ItemCrateTest, AnExplosionSinksPiratesWithin15UnitsAndNoFurther) {
    // Pirates with colliders of radius 0.5 whose nearest edge lies at the
    // given distance from the crate.
    struct Case {
        float edge;
        bool sunk;
    };
    const std::vector<Case> cases = {{1, true}, {14, true}, {15.1f, false}, {20, false}};
    std::vector<NPCBugger*> pirates;
    for (const Case& c : cases) {
        GameObject* o = world().create("pirate");
        // The centre is put one radius beyond the wanted edge: an edge at 14 means a centre at
        // 14.5.
        o->transform().setPosition({0, c.edge + 0.5f, 0});
        o->addComponent<RigidBody2D>();
        o->addComponent<CircleCollider2D>()->radius = 0.5f;
        auto* npc = o->addComponent<NPCBugger>();
        // The distances mean something only while the pirates stay put, so the wait is made far
        // longer than the second or so played here.
        npc->minWaitDuration = 1000;
        pirates.push_back(npc);
    }
    GameObject* other = world().create("other crate");
    other->addComponent<RigidBody2D>();
    other->addComponent<BoxCollider2D>();
    auto* otherCrate = other->addComponent<ItemCrate>();
    otherCrate->crateType = CrateType::Food;
    // Two units from the bomb, well inside the blast, so distance cannot be what spares this
    // crate.
    other->transform().setPosition({2, 0, 0});

    ItemCrate* bomb = makeCrate(CrateType::Explosive);
    bomb->gameObject()->addComponent<RigidBody2D>();
    bomb->gameObject()->addComponent<BoxCollider2D>();
    bomb->MouseClick();
    const double tapAt = Time::levelTime();
    // Only just past the 0.35 s pause, so the explosion has begun but even the pirate at distance
    // 1 is not yet reached.
    advanceTo(tapAt + 0.36);
    ASSERT_NE(bomb->explodeStartTime, 0);
    for (const NPCBugger* p : pirates) EXPECT_GT(p->hitpoints, 0) << "the circle starts from nothing";
    // The circle grows frame by frame: at 60 frames per second its last
    // step before the half second is over reaches about 14.7 units.
    while (Time::levelTime() < tapAt + 0.35 + 0.6) frame(1.0 / 60);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(pirates[i]->hitpoints <= 0, cases[i].sunk) << "edge at " << cases[i].edge;
    }
    EXPECT_EQ(otherCrate->hitpoints, 10) << "explosions leave other crates alone";
}

TEST_F(ItemCrateTest, ACrateLeftAloneFadesAndIsGoneHalfASecondLater) {
    for (CrateType type : {CrateType::Empty, CrateType::Explosive}) {
        ItemCrate* crate = makeCrate(type);
        // The crate destroys itself, after which the raw pointer must not be used; the Ref turns
        // false instead and can still be tested.
        Ref<GameObject> object(crate->gameObject());
        const double made = Time::levelTime();
        // Each step in the enum's order costs a second of life: a cannon crate, with value 2,
        // lasts 7 - 2 = 5 s.
        const double life = 7 - static_cast<int>(type);
        EXPECT_FLOAT_EQ(crate->maxLifeTime, static_cast<float>(life));
        advanceTo(made + life - 0.05);
        EXPECT_EQ(crate->fadeStartTime, 0);
        advanceTo(made + life + 0.05);
        EXPECT_NE(crate->fadeStartTime, 0);
        // The fade is first noticed by the frame at life + 0.05, so its half second ends near life
        // + 0.55, between these two checks.
        advanceTo(made + life + 0.5);
        EXPECT_TRUE(object);
        advanceTo(made + life + 0.7);
        EXPECT_FALSE(object);
    }
}

TEST_F(ItemCrateTest, ACannonCrateBrokenWhileFadingGivesPointsButNoUpgrade) {
    ItemCrate* crate = makeCrate(CrateType::Cannon);
    const double made = Time::levelTime();
    advanceTo(made + 5.05);  // lifetime of 5 s over: fading
    ASSERT_NE(crate->fadeStartTime, 0);
    crate->MouseClick();
    EXPECT_FLOAT_EQ(player->score, 10);
    Ref<GameObject> object(crate->gameObject());
    // The break pause after a tap at 5.05 ends at 5.40, so a default gun at 5.45 means the upgrade
    // is withheld, not merely late.
    advanceTo(made + 5.45);
    EXPECT_EQ(player->gunType, Gun::Default);
    advanceTo(made + 6);
    EXPECT_FALSE(object);
}

TEST_F(ItemCrateTest, ARandomCrateRollsFromItsDroppersLevel) {
    GameObject* pirateObject = world().create("pirate");
    auto* pirate = pirateObject->addComponent<NPCBugger>();
    struct Case {
        float level;
        std::set<CrateType> possible;
    };
    // Levels 5 and 6 sit either side of the point where cannon crates begin.
    const std::vector<Case> cases = {
        {5, {CrateType::Empty, CrateType::Food}},
        {6, {CrateType::Empty, CrateType::Food, CrateType::Cannon}},
        {12, {CrateType::Empty, CrateType::Food, CrateType::Cannon, CrateType::Explosive}},
        {30, {CrateType::Empty, CrateType::Food, CrateType::Cannon, CrateType::Explosive}},
    };
    for (const Case& c : cases) {
        pirate->level = c.level;
        std::set<CrateType> seen;
        for (int i = 0; i < 200; ++i) {
            GameObject* o = world().create("crate");
            auto* crate = o->addComponent<ItemCrate>();
            // The dropper has to be known before the first frame, since the rolled type is read
            // straight after it.
            crate->setDroppedBy(pirate);
            frame(0);
            seen.insert(crate->crateType);
            destroyImmediate(o);
        }
        // Equality checks both ways: no type outside the set was rolled, and each type in it
        // turned up within 200 rolls. Far fewer rolls could miss one by chance.
        EXPECT_EQ(seen, c.possible) << "dropper level " << c.level;
    }
}

TEST_F(ItemCrateTest, TheUpgradeAnimationEndsAtTheBottomCornersOfTheScreen) {
    const Template* effect = makeTemplate({{"name", "upgrade"},
                                           {"position", {0, 1, 0}},
                                           {"components", {{{"type", "CannonUpgrade"}}}},
                                           {"children", {{{"name", "Left"}}, {{"name", "Right"}}}}});
    player->gunUpgradeEffect = effect;
    player->level = 20;
    player->UpgradeCannon();
    auto* anim = world().findObjectOfType<CannonUpgrade>();
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->cannonUpgrade, Gun::FastCannon) << "the new gun is shown";
    Ref<GameObject> object(anim->gameObject());
    Ref<GameObject> left(&anim->gameObject()->transform().find("Left")->gameObject());
    Ref<GameObject> right(&anim->gameObject()->transform().find("Right")->gameObject());
    // Starts the animation without moving the clock, so that the start time read next matches its
    // own.
    frame(0);
    const double start = Time::levelTime();
    advanceTo(start + 0.2);
    // At 0.2 s of a 0.5 s animation the progress is 0.4, which gives a scale of sin(1.2), about
    // 0.93.
    EXPECT_NEAR(left->transform().localScale().x, std::sin(3 * 0.4f), 1e-4);
    EXPECT_FLOAT_EQ(left->transform().position().y, 1.0f) << "the cannons stay put in the first half";
    advanceTo(start + 0.5);
    // The animation is gone by 0.55 s, so the test stops here if it ended early, before the
    // cannons are read through their Refs.
    ASSERT_TRUE(object);
    Vec3 bl = game_platform::screenToWorld({0, 0});
    Vec3 br = game_platform::screenToWorld({game_platform::screenSize().x, 0});
    EXPECT_NEAR(left->transform().position().x, bl.x, 1e-3);
    EXPECT_NEAR(left->transform().position().y, bl.y, 1e-3);
    EXPECT_NEAR(right->transform().position().x, br.x, 1e-3);
    EXPECT_NEAR(right->transform().position().y, br.y, 1e-3);
    advanceTo(start + 0.55);
    EXPECT_FALSE(object);
}

}  // namespace
}  // namespace th::test
