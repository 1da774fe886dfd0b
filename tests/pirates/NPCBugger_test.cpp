// The pirate boat: shots, damage, score and kill bonus, Tarnhold rules,
// level and speed, drops and removal.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PiratesTestSupport.h"
#include "pirates/Droppable.h"
#include "pirates/PointsEffect.h"
#include "platform/anim/Animator.h"
#include "platform/draw/SpriteRenderer.h"
#include "platform/sound/AudioClip.h"
#include "platform/sound/SoundSource.h"

namespace pirates_test {
namespace {

class NPCBuggerTest : public PirateTest {};

TEST_F(NPCBuggerTest, TwoShotsAtTheSameLevelTimeCountOnceOnEveryLevelType) {
    for (LevelType type : {LevelType::Corvane, LevelType::Tarnhold}) {
        SCOPED_TRACE(static_cast<int>(type));
        TearDown();
        SetUp();
        makeLevel(type);
        NPCBugger* pirate = makePirate({0, 0, 0});
        const float full = type == LevelType::Tarnhold ? 500.0f : 100.0f;
        EXPECT_EQ(pirate->hitpoints, full);
        // Even a wait of 0 rejects a second shot at the same level time, because the time must be
        // strictly greater than hitTime + hitWait. A fixed step of 0.02 s is enough to get past
        // 0.001 as well.
        EXPECT_EQ(pirate->hitWait, type == LevelType::Tarnhold ? 0.0f : 0.001f);

        shoot(pirate);
        shoot(pirate);  // same level time: strictly past hitTime + hitWait fails
        EXPECT_EQ(pirate->hitpoints, full - 10);
        // The rejected shot earns nothing either: the score shows 25 for one hit, not 50 for two.
        EXPECT_EQ(player->score, 25.0f);
        step();
        shoot(pirate);  // one step later counts
        EXPECT_EQ(pirate->hitpoints, full - 20);
        EXPECT_EQ(player->score, 50.0f);
    }
}

// Shots to sink a pirate of 100 hitpoints by gun and level type.
TEST_F(NPCBuggerTest, ShotsToSinkFollowThePlayersGunAndTheLevelType) {
    struct Case {
        LevelType type;
        Gun gun;
        int shots;
    };
    for (const Case& c : {Case{LevelType::Corvane, Gun::Default, 10}, Case{LevelType::Corvane, Gun::FastCannon, 2},
                          Case{LevelType::Corvane, Gun::MachineGun, 10}, Case{LevelType::Tarnhold, Gun::Default, 50},
                          Case{LevelType::Tarnhold, Gun::FastCannon, 10}}) {
        SCOPED_TRACE(static_cast<int>(c.type) * 10 + static_cast<int>(c.gun));
        TearDown();
        SetUp();
        makeLevel(c.type);
        player->gunType = c.gun;
        NPCBugger* pirate = makePirate({0, 0, 0});
        int shots = 0;
        while (pirate->hitpoints > 0 && shots < 100) {
            shoot(pirate);
            ++shots;
            step();
        }
        EXPECT_EQ(shots, c.shots);
        EXPECT_EQ(pirate->hitpoints, 0.0f);
        EXPECT_GT(pirate->killedTime, 0.0f);
        shoot(pirate);  // a dead pirate takes no more shots
        // 2.5 a hitpoint whatever the gun, and the plain sink bonus (no target).
        const float full = c.type == LevelType::Tarnhold ? 500.0f : 100.0f;
        EXPECT_FLOAT_EQ(player->score, 2.5f * full + 25.0f);
    }
}

// A pirate pays the same however it is sunk: plain shots, the fast cannon's
// or a blast (an explosive crate), and a blast after some shots pays only
// for what was left. Nothing more comes from a sunk pirate.
TEST_F(NPCBuggerTest, APiratePaysTheSameWhateverSinksIt) {
    enum class Sink { Shots, FastCannon, Blast, ShotsThenBlast };
    for (Sink how : {Sink::Shots, Sink::FastCannon, Sink::Blast, Sink::ShotsThenBlast}) {
        SCOPED_TRACE(static_cast<int>(how));
        TearDown();
        SetUp();
        makeLevel();
        player->scoreEffect =
            makeTemplate(R"({ "name": "PopUp", "components": [ { "type": "PointsEffect" } ] })", "popup");
        if (how == Sink::FastCannon) player->gunType = Gun::FastCannon;
        NPCBugger* pirate = makePirate({0, 0, 0});
        if (how == Sink::Shots || how == Sink::FastCannon || how == Sink::ShotsThenBlast) {
            const int shots = how == Sink::ShotsThenBlast ? 3 : 100;
            for (int i = 0; i < shots && pirate->hitpoints > 0; ++i) {
                shoot(pirate);
                step();
            }
        }
        if (how == Sink::Blast || how == Sink::ShotsThenBlast) {
            pirate->ApplyDamage(DamageType::Hit, 100, 1);
            pirate->ApplyDamage(DamageType::Hit, 100, 1);  // the blast's next step finds it sunk
        }
        EXPECT_EQ(pirate->hitpoints, 0.0f);
        EXPECT_FLOAT_EQ(player->score, 2.5f * 100 + 25);
        if (how == Sink::Blast) {
            auto* pop = th::findObjectOfType<PointsEffect>();
            ASSERT_TRUE(pop) << "a blast's points show where the pirate sank";
            EXPECT_EQ(pop->score, 275);
        }
    }
}

// The kill bonus 25 x d / s: d from the pirate to its target, s from its
// spawn position to the target. The pop-up shows 25 plus the bonus, rounded
// half to even.
TEST_F(NPCBuggerTest, KillBonusFallsWithTheWayAlreadySailed) {
    struct Case {
        float x;  // where the pirate is sunk; spawned at 0, target at 10
        float earned;
        int popUp;
    };
    // With s = 10, sinking at x = 5 gives d = 5 and a bonus of 25 x 5 / 10 = 12.5, so 37.5 is
    // earned and the pop-up rounds it to 38. At x = -10 the pirate is farther away than its spawn
    // position: d = 20 makes the bonus 50, so 25 is not a ceiling.
    for (const Case& c : {Case{0, 50, 50}, Case{5, 37.5f, 38}, Case{10, 25, 25}, Case{-10, 75, 75}}) {
        SCOPED_TRACE(c.x);
        TearDown();
        SetUp();
        makeLevel();
        player->scoreEffect =
            makeTemplate(R"({ "name": "PopUp", "components": [ { "type": "PointsEffect" } ] })", "popup");
        th::GameObject* treasure = make("Treasure", {10, 0, 0});
        NPCBugger* pirate = makePirate({0, 0, 0}, treasure);
        // Moved after spawning, so s keeps the spawn position while d follows the new one. No step
        // runs before the shot, so the pirate does not sail away from here.
        pirate->transform().setPosition({c.x, 0, 0});
        // Exactly what one shot of the default gun takes, so the next shot kills.
        pirate->hitpoints = 10;
        shoot(pirate);
        EXPECT_FLOAT_EQ(player->score, c.earned);
        auto* pop = th::findObjectOfType<PointsEffect>();
        ASSERT_TRUE(pop);
        EXPECT_EQ(pop->score, c.popUp);
    }
}

TEST_F(NPCBuggerTest, KillWithoutTargetOrOnItsOwnSpawnPointScoresThePlainBonus) {
    makeLevel();
    NPCBugger* wanderer = makePirate({0, 0, 0});
    wanderer->hitpoints = 10;
    shoot(wanderer);
    EXPECT_FLOAT_EQ(player->score, 50);

    // Spawned right on its target: the ratio would divide by zero.
    th::GameObject* treasure = make("Treasure", {3, 3, 0});
    NPCBugger* onTarget = makePirate({3, 3, 0}, treasure);
    // One unit off the target makes d = 1 while s stays 0, so the plain formula would give 25 x 1
    // / 0, an infinite score.
    onTarget->transform().setPosition({4, 3, 0});
    onTarget->hitpoints = 10;
    shoot(onTarget);
    // The score carries on from the first kill: 50 + 25 for the hit + 25 plain bonus = 100.
    EXPECT_FLOAT_EQ(player->score, 100);
}

TEST_F(NPCBuggerTest, ShotSendsThePirateToDistractedOrOnTarnholdStraightBackToMoving) {
    makeLevel();
    NPCBugger* pirate = makePirate({0, 0, 0});
    shoot(pirate);
    EXPECT_EQ(pirate->currentState, NPCState::Distracted);

    TearDown();
    SetUp();
    makeLevel(LevelType::Tarnhold);
    pirate = makePirate({0, 0, 0});
    pirate->path = std::make_shared<const PathfindingAStar::Path>(PathfindingAStar::Path{{1, 1}});
    // A value other than 0, so that the reset by the shot can be seen.
    pirate->pathAtPoint = 1;
    shoot(pirate);
    EXPECT_EQ(pirate->currentState, NPCState::Moving);
    // No step has run since the shot, so the path is still empty; a new search would come with the
    // next planned leg.
    EXPECT_EQ(pirate->path, nullptr) << "a new start from a shot searches afresh";
    EXPECT_EQ(pirate->pathAtPoint, 0);
}

// Off Tarnhold a hit plays the stagger; the pirate stays Distracted until the
// animation is back in its idle state, then idles. Speed follows the state.
TEST_F(NPCBuggerTest, StaggerHoldsThePirateUntilTheAnimationIsIdleAgain) {
    makeLevel();
    th::GameObject* treasure = make("Treasure", {0, -5, 0});
    NPCBugger* pirate = makePirate({0, 0, 0}, treasure);
    th::Animator* anim = pirate->getComponent<th::Animator>();
    pirate->GotoState(NPCState::Moving);
    // Speed follows the state inside GotoState itself, before any step. Direction has to wait for
    // the step that plans the leg.
    EXPECT_FLOAT_EQ(anim->getFloat("Speed"), 1);
    step();
    EXPECT_EQ(pirate->direction, NPCDirection::South);
    EXPECT_EQ(anim->getInteger("Direction"), static_cast<int>(NPCDirection::South));
    step();
    EXPECT_EQ(anim->currentStateName(), "MoveSouth");

    shoot(pirate);
    // The stagger shows at once, without a step in between, and it is the one for the heading the
    // boat had when it was hit.
    EXPECT_EQ(anim->currentStateName(), "StaggerSouth");
    EXPECT_FLOAT_EQ(anim->getFloat("Speed"), 0);
    const th::Vec3 hitAt = pirate->transform().position();
    const float hitTime = th::Time::levelTime();
    const float idleAt = stepUntil([&] { return pirate->currentState == NPCState::Idle; });
    EXPECT_GT(idleAt - hitTime, 0.2f - 1e-4f) << "the stagger lasts two frames at 10 fps";
    // The 0.1 s above the stagger's length leaves five fixed steps for the animation to fall back
    // to idle and for the pirate to notice it.
    EXPECT_LT(idleAt - hitTime, 0.3f);
    EXPECT_EQ(pirate->transform().position(), hitAt) << "a staggered pirate stands still";
    // The interrupted leg is dropped, so the pirate will plan anew from where it was hit.
    EXPECT_EQ(pirate->moveCalculated, false);

    // On a defence map: hit particles and a fresh start, never a stagger.
    TearDown();
    SetUp();
    makeLevel(LevelType::Tarnhold);
    pirate = makePirate({0, 0, 0}, make("Treasure", {0, -5, 0}));
    pirate->hitParticles = {makeTemplate(R"({ "name": "Splinters" })", "splinters")};
    shoot(pirate);
    EXPECT_EQ(pirate->currentState, NPCState::Moving);
    // rfind with position 0 returns 0 exactly when the name begins with "Stagger", so any other
    // result means no stagger is playing.
    EXPECT_NE(pirate->getComponent<th::Animator>()->currentStateName().rfind("Stagger", 0), 0u);
    ASSERT_EQ(pirate->particleObjects.size(), 1u);
    EXPECT_EQ(pirate->particleObjects[0]->name, "Splinters");
}

/// Shoots its pirate on the first fixed step past `at`, as a tap is
/// delivered.
class ShotOnStep : public th::Component {
public:
    NPCBugger* pirate = nullptr;
    float at = 0;
    void fixedUpdate() override {
        if (!pirate || !(th::Time::levelTime() > at)) return;
        th::world().sendMessage(pirate->gameObject(), "MouseClick");
        pirate = nullptr;
    }
};

// The stagger's end is read on the fixed clock: a shot on the same step
// gives back a sailing pirate on the same step at 60, 90, 120 and 144
// frames a second, although the frames fall differently around the steps.
TEST_F(NPCBuggerTest, AStaggerEndsAtTheSameStepAtAnyFrameRate) {
    std::vector<float> shotAt, idleFrom;
    for (int rate : {60, 90, 120, 144}) {
        SCOPED_TRACE(rate);
        TearDown();
        SetUp();
        makeLevel();
        NPCBugger* pirate = makePirate({0, 0, 0}, make("Treasure", {0, -5, 0}));
        auto* shot = make("Gun")->addComponent<ShotOnStep>();
        shot->pirate = pirate;
        shot->at = 0.67f;  // the step at 0.68: read from the frames, 144 Hz saw the end a step later
        for (int i = 0; i < 2 * rate && pirate->currentState != NPCState::Distracted; ++i) frame(1.0 / rate);
        ASSERT_EQ(pirate->currentState, NPCState::Distracted);
        shotAt.push_back(pirate->state_change_time);
        for (int i = 0; i < rate && pirate->currentState == NPCState::Distracted; ++i) frame(1.0 / rate);
        ASSERT_EQ(pirate->currentState, NPCState::Idle);
        idleFrom.push_back(pirate->state_change_time);
    }
    EXPECT_GT(idleFrom[0] - shotAt[0], 0.2f) << "two frames at 10 fps after the shot";
    EXPECT_LT(idleFrom[0] - shotAt[0], 0.2f + 0.02f + 1e-4f) << "on the first step after";
    for (std::size_t i = 0; i < idleFrom.size(); ++i) {
        EXPECT_EQ(shotAt[i], shotAt[0]);
        EXPECT_EQ(idleFrom[i], idleFrom[0]);
    }
}

TEST_F(NPCBuggerTest, LevelSetsTheSpeed) {
    struct Case {
        float level, speed;
    };
    makeLevel();
    NPCBugger* pirate = makePirate({0, 0, 0});
    // Until setLevel is called the speed is a fixed 0.75, below what even level 1 gives, 1 / 17 +
    // 0.9 = 0.96. Level 10 gives 1.49 and level 17 gives 1.9.
    EXPECT_FLOAT_EQ(pirate->moveSpeed, 0.75f);
    for (const Case& c : {Case{1, 1.0f / 17 + 0.9f}, Case{10, 10.0f / 17 + 0.9f}, Case{17, 1.9f}}) {
        pirate->setLevel(c.level);
        EXPECT_EQ(pirate->level, c.level);
        EXPECT_FLOAT_EQ(pirate->moveSpeed, c.speed);
    }
}

// r drawn from [0, 2 x NPCMaxLevel - level] drops only below `level`.
TEST_F(NPCBuggerTest, DropOddsFollowLevelAndLevelCap) {
    makeLevel();
    const th::Template* crate =
        makeTemplate(R"({ "name": "Crate", "components": [ { "type": "Droppable" } ] })", "crate");
    NPCBugger* pirate = makePirate({0, 0, 0});
    pirate->drop_item = crate;
    // Crates from earlier calls stay in the world, so each call counts the difference and not the
    // total.
    auto countDrops = [&](float level, int tries) {
        pirate->setLevel(level);
        const std::size_t before = th::findObjectsOfType<Droppable>().size();
        for (int i = 0; i < tries; ++i) pirate->DropItem();
        return static_cast<int>(th::findObjectsOfType<Droppable>().size() - before);
    };
    // At level 10 the range is [0, 2 x 9 - 10] = [0, 8], so every draw lies below the level.
    EXPECT_EQ(countDrops(10, 200), 200) << "always from level 9 on";
    const int tries = 4000;
    // Level 5 draws from [0, 13] and drops in 5 / 13 = 38% of tries, level 1 draws from [0, 17]
    // and drops in 6%. Over 4000 tries the tolerances are about four standard deviations, so a
    // chance failure is rare.
    EXPECT_NEAR(countDrops(5, tries) / static_cast<double>(tries), 5.0 / 13.0, 0.03);
    EXPECT_NEAR(countDrops(1, tries) / static_cast<double>(tries), 1.0 / 17.0, 0.015);
    for (Droppable* d : th::findObjectsOfType<Droppable>()) EXPECT_EQ(d->dropper.get(), pirate);
}

TEST_F(NPCBuggerTest, SunkPirateFadesRedAndIsRemovedOnlyOnceItsSoundEnds) {
    makeLevel();
    th::AudioClip cry;
    cry.name = "LongCry";
    cry.sampleRate = 8000;
    cry.samples.assign(8000 * 7, th::AudioClip::toSample(0.1f));  // 7 s: outlasts removeGibAfter
    const th::Template* sparks = makeTemplate(R"({ "name": "Sparks" })", "sparks");

    th::GameObject* o = make("Pirate");
    auto* source = o->addComponent<th::SoundSource>();
    source->playOnAwake = false;
    // The sprite sits on a child object, which shows that the fade reaches the sprites below the
    // pirate.
    auto* sprite = th::world().create("Hull", o)->addComponent<th::SpriteRenderer>();
    auto* pirate = o->addComponent<NPCBugger>();
    pirate->dieClips = {&cry};
    pirate->dieParticles = {sparks};
    th::Ref<th::GameObject> alive = o;
    step();
    // Set after the step that runs Init, so that initialisation cannot overwrite it.
    pirate->hitpoints = 10;
    shoot(pirate);
    const float sunk = th::Time::levelTime();
    step();  // enters Dead: the fade starts
    EXPECT_EQ(pirate->currentState, NPCState::Dead);
    EXPECT_FLOAT_EQ(sprite->color.r, 1.5f);
    EXPECT_FLOAT_EQ(sprite->color.g, 0.8f);
    EXPECT_FLOAT_EQ(sprite->color.a, 0.75f);
    ASSERT_EQ(pirate->particleObjects.size(), 1u);
    // A reference of its own is needed, because the pirate's list is gone by the time the effect
    // is checked.
    th::Ref<th::GameObject> effect = pirate->particleObjects[0];
    steps(13);  // 0.26 s into the half-second fade
    // The alpha falls in a straight line: 13 steps are 0.26 s, or 0.52 of the half second, which
    // leaves 0.75 x 0.48 = 0.36.
    EXPECT_NEAR(sprite->color.a, 0.75f * (1 - 0.52f), 1e-4f);
    steps(13);
    // 26 steps make 0.52 s, just past the end of the fade, and the alpha stops at 0 without going
    // negative.
    EXPECT_FLOAT_EQ(sprite->color.a, 0.0f);
    EXPECT_TRUE(pirate->killed);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->clip, &cry);
    EXPECT_GE(source->pitch, 0.95f);
    EXPECT_LE(source->pitch, 1.15f);

    const float removedAt = stepUntil([&] { return !alive; });
    // A higher pitch shortens the cry, so the earliest end is at the highest pitch: 7 / 1.15 =
    // 6.09 s after a start 0.25 s past the sinking. The limit of 6.29 s lies beyond the normal
    // removal at 6 s, so a removal that ignored the sound would fail.
    EXPECT_GT(removedAt, sunk + 0.25f + 7.0f / 1.15f - 0.05f) << "removed while the cry played";
    EXPECT_FALSE(effect) << "particle effects go with the pirate";
}

}  // namespace
}  // namespace pirates_test
