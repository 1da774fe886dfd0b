// NPC state machine: the state table, GotoState, death timings, damage.
#include <gtest/gtest.h>

#include <set>

#include "PiratesTestSupport.h"
#include "pirates/Droppable.h"
#include "pirates/NPCBase.h"
#include "platform/anim/Animator.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Physics2D.h"
#include "platform/resources/Resources.h"
#include "platform/sound/AudioClip.h"
#include "platform/sound/SoundSource.h"

namespace pirates_test {
namespace {

// Counts the state functions it runs; `onIdle` may change state from inside one.
class ProbeNPC : public NPCBase {
public:
    int idleRuns = 0, movingRuns = 0, deadRuns = 0;
    // Called ahead of the base StateIdle, which still runs afterwards even if the callback has
    // changed the state; an empty callback is skipped.
    std::function<void(ProbeNPC&)> onIdle;
    bool StateIdle() override {
        ++idleRuns;
        if (onIdle) onIdle(*this);
        return NPCBase::StateIdle();
    }
    // Replaces the base movement entirely, so a run only bumps the counter, while StateIdle and
    // StateDead count and then pass on to the base.
    bool StateMoving() override {
        ++movingRuns;
        return true;
    }
    bool StateDead() override {
        ++deadRuns;
        return NPCBase::StateDead();
    }
    using NPCBase::SetHealth;
};

class NPCBaseTest : public PirateTest {
protected:
    // The animator goes on before the NPC, so it is already there when the NPC is added. Init has
    // not run yet when this returns; the first step does that, which is why the tests step once
    // before they look at state.
    ProbeNPC* spawnProbe(th::Vec3 at = {}) {
        th::GameObject* o = make("Probe", at);
        addAnimator(o);
        return o->addComponent<ProbeNPC>();
    }
    static th::Animator* animatorOf(NPCBase* npc) { return npc->getComponent<th::Animator>(); }
};

TEST_F(NPCBaseTest, StateTableRunsTheMostDerivedOverrideOfTheCurrentState) {
    ProbeNPC* npc = spawnProbe();
    step();  // Init, then the first fixed step
    EXPECT_EQ(npc->idleRuns, 1);
    for (const auto& entry : npc->stateFunctions) EXPECT_EQ(entry.self, npc);

    // Calling an entry directly also reaches the override, not the base.
    npc->stateFunctions[static_cast<int>(NPCState::Moving)]();
    // The step above ran only Idle, so this single run comes from the direct call.
    EXPECT_EQ(npc->movingRuns, 1);

    npc->GotoState(NPCState::Moving);
    EXPECT_EQ(npc->movingRuns, 1) << "GotoState never runs a state function itself";
    step();
    EXPECT_EQ(npc->movingRuns, 2);
    EXPECT_EQ(npc->idleRuns, 1);
}

// The change takes hold at once in currentState and state_change_time, but the new state's
// function waits: movingRuns stays 0 in the step that made the change and becomes 1 in the next.
TEST_F(NPCBaseTest, StateEnteredInsideAStateFunctionRunsFromTheNextStep) {
    ProbeNPC* npc = spawnProbe();
    npc->onIdle = [](ProbeNPC& self) {
        self.onIdle = nullptr;
        self.GotoState(NPCState::Moving);
    };
    step();
    EXPECT_EQ(npc->currentState, NPCState::Moving);
    EXPECT_EQ(npc->movingRuns, 0);
    EXPECT_FLOAT_EQ(npc->state_change_time, th::Time::levelTime());
    step();
    EXPECT_EQ(npc->movingRuns, 1);
}

// Damage only lowers hitpoints; the switch to Dead happens in the next step, before a state
// function is picked. That step therefore counts one dead run and leaves idleRuns at 1.
TEST_F(NPCBaseTest, DeathIsEnteredAndRunInTheSameStepAndNeverLeft) {
    ProbeNPC* npc = spawnProbe();
    step();
    npc->ApplyDamage(DamageType::Hit, 100, 1);  // 1000 hitpoints
    EXPECT_EQ(npc->hitpoints, 0.0f) << "never below 0";
    EXPECT_EQ(npc->currentState, NPCState::Idle);
    step();
    EXPECT_EQ(npc->currentState, NPCState::Dead);
    EXPECT_EQ(npc->deadRuns, 1);
    EXPECT_EQ(npc->idleRuns, 1);

    // Health given back after death must not revive the NPC.
    npc->SetHealth(50);
    step();
    EXPECT_EQ(npc->currentState, NPCState::Dead);
}

TEST_F(NPCBaseTest, IdleRedrawsPickAnimOnEveryStep) {
    ProbeNPC* npc = spawnProbe();
    // With a range this wide a repeated pick is rare, so differing values show that each step
    // draws anew.
    npc->IdleAnims = 1000;
    std::set<int> seen;
    for (int i = 0; i < 6; ++i) {
        step();
        const int pick = animatorOf(npc)->getInteger("PickAnim");
        EXPECT_GE(pick, 0);
        EXPECT_LT(pick, 1000);
        seen.insert(pick);
    }
    // Six draws may contain one chance repeat; a pick drawn once and kept would give a set of size
    // 1.
    EXPECT_GE(seen.size(), 5u);
}

// GotoState(Attack) leaves the flag as it was, any other state clears it,
// and the Attack state function raises it.
TEST_F(NPCBaseTest, AttackFlagRules) {
    ProbeNPC* npc = spawnProbe();
    step();
    th::Animator* anim = animatorOf(npc);
    // Starts from a known false, so the check after GotoState shows that the flag was left alone.
    anim->setBool("Attack", false);
    npc->GotoState(NPCState::Attack);
    EXPECT_FALSE(anim->getBool("Attack"));
    step();
    EXPECT_TRUE(anim->getBool("Attack"));
    // The same call with the flag now raised: it must not be cleared either.
    npc->GotoState(NPCState::Attack);
    EXPECT_TRUE(anim->getBool("Attack"));
    npc->GotoState(NPCState::Acting);
    EXPECT_FALSE(anim->getBool("Attack"));
}

// Unlike ApplyDamage, which stops at 0, SetHealth keeps the -5 as given. It stamps killedTime
// straight away, and the state follows in the next step.
TEST_F(NPCBaseTest, SetHealthStoresNegativeValuesAndStillKills) {
    ProbeNPC* npc = spawnProbe();
    step();
    npc->SetHealth(-5);
    EXPECT_EQ(npc->hitpoints, -5.0f);
    EXPECT_FLOAT_EQ(npc->killedTime, th::Time::levelTime());
    step();
    EXPECT_EQ(npc->currentState, NPCState::Dead);
}

TEST_F(NPCBaseTest, SerialNumbersFollowEachOtherAndAreGivenAtInit) {
    ProbeNPC* a = spawnProbe();
    ProbeNPC* b = spawnProbe();
    EXPECT_EQ(a->npcNumber, -1);
    step();
    // Only the difference is checked, so the test holds whatever number the counter has reached.
    // It relies on Init running in creation order.
    EXPECT_EQ(b->npcNumber, a->npcNumber + 1);
    // npcCount() gives the last number handed out, not a total counted from one.
    EXPECT_EQ(NPCBase::npcCount(), b->npcNumber);
    EXPECT_GE(a->npcNumber, 0);
}

// The death sequence: one-time actions strictly after killedTime + 0.25 s,
// removal strictly after killedTime + 6 s; a second hit moves killedTime.
TEST_F(NPCBaseTest, DeathTimingsFollowTheLastHit) {
    ProbeNPC* npc = spawnProbe();
    // The Ref turns empty once the object is destroyed, which is how the removal is noticed below;
    // npc is a plain pointer and must not be used after that.
    th::Ref<th::GameObject> object = npc->gameObject();
    step();
    npc->ApplyDamage(DamageType::Hit, 100, 1);
    // Five steps of 0.02 s make 0.1 s, still short of the 0.25 s delay, so the second hit lands
    // before the one-time actions.
    steps(5);
    npc->ApplyDamage(DamageType::Hit, 1, 1);  // still 0: killedTime moves on
    const float lastHit = th::Time::levelTime();
    EXPECT_FLOAT_EQ(npc->killedTime, lastHit);

    const float killedAt = stepUntil([&] { return npc->killed; });
    EXPECT_GT(killedAt, lastHit + 0.25f);
    // The delay can be overrun by at most one 0.02 s step, plus a little for float rounding.
    EXPECT_LE(killedAt, lastHit + 0.25f + 0.02f + 1e-4f);

    const float removedAt = stepUntil([&] { return !object; });
    EXPECT_GT(removedAt, lastHit + 6.0f);
    EXPECT_LE(removedAt, lastHit + 6.0f + 0.02f + 1e-4f);
}

TEST_F(NPCBaseTest, PlayingDeathSoundHoldsTheRemovalBack) {
    // The NPC and the source hold plain pointers to this local clip, so it has to outlive them.
    th::AudioClip longClip;
    longClip.name = "LongDeath";
    longClip.sampleRate = 8000;
    longClip.samples.assign(8000 * 8, th::AudioClip::toSample(0.1f));  // 8 s, longer than removeGibAfter

    th::GameObject* o = make("Dying");
    auto* source = o->addComponent<th::SoundSource>();
    // Keeps the source quiet until death, so the playback seen later was started by the death
    // itself.
    source->playOnAwake = false;
    auto* npc = o->addComponent<NPCBase>();
    npc->deathClip = &longClip;
    th::Ref<th::GameObject> object = o;
    step();
    npc->ApplyDamage(DamageType::Hit, 100, 1);
    const float hit = th::Time::levelTime();
    stepUntil([&] { return npc->killed; });
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->clip, &longClip);

    const float removedAt = stepUntil([&] { return !object; });
    EXPECT_GT(removedAt, hit + 8.0f) << "removed while the death sound played";
    // The sound starts with the one-time actions, a little over 0.25 s after the hit, and lasts 8
    // s, so removal is due near 8.25 s and must come before 8.35 s. Without the hold it would come
    // just after 6 s.
    EXPECT_LT(removedAt, hit + 0.25f + 8.0f + 0.1f) << "removed on the first step after the sound ended";
}

// A template names the base class's death sound (it was refused as an
// unknown field).
TEST_F(NPCBaseTest, ATemplateGivesTheDeathSound) {
    th::AudioClip c;
    c.name = "Pirates/TestDeath";
    c.sampleRate = 8000;
    c.samples.assign(800, th::AudioClip::toSample(0.1f));
    // The clip is moved into Resources under its name; the returned pointer is the one the
    // template's text must resolve to.
    const th::AudioClip* clip = th::Resources::addClip(std::move(c));
    const th::Template* t = makeTemplate(
        R"({ "name": "Dying", "components": [ { "type": "NPCBase", "fields": { "deathClip": "Pirates/TestDeath" } } ] })");
    th::GameObject* o = th::instantiate(t, {}, th::Quat::identity());
    ASSERT_NE(o, nullptr);
    // No step has run, so the field was filled in by instantiate and not by Init.
    EXPECT_EQ(o->getComponent<NPCBase>()->deathClip, clip);
}

TEST_F(NPCBaseTest, KilledLeavesTheWreckAndTheItemAndSwitchesCollidersOff) {
    const th::Template* wreck = makeTemplate(R"({ "name": "Wreck" })", "wreck");
    const th::Template* item = makeTemplate(R"({ "name": "Item", "components": [ { "type": "Droppable" } ] })", "item");
    th::GameObject* o = make("Boat", {2, 3, 0});
    // A turned boat away from the origin, so a wreck left at the default pose would fail the
    // checks.
    o->transform().setEulerAngles({0, 0, 30});
    auto* body = o->addComponent<th::BoxCollider2D>();
    th::GameObject* child = th::world().create("Mast", o);
    // A collider on a child shows that the switching off reaches below the boat's own object.
    auto* mast = child->addComponent<th::CircleCollider2D>();
    auto* npc = o->addComponent<NPCBase>();
    npc->gibbs_model = wreck;
    npc->drop_item = item;
    step();
    npc->ApplyDamage(DamageType::Hit, 100, 1);
    // Stops at the one-time actions, seconds before the boat is removed, so body, mast and npc are
    // still valid below.
    stepUntil([&] { return npc->killed; });

    th::GameObject* wreckCopy = th::world().find("Wreck");
    ASSERT_TRUE(wreckCopy);
    EXPECT_EQ(wreckCopy->parent(), nullptr);
    EXPECT_NEAR(wreckCopy->transform().position().x, 2.0f, 1e-5f);
    EXPECT_NEAR(wreckCopy->transform().eulerAngles().z, 30.0f, 1e-3f);
    th::GameObject* itemCopy = th::world().find("Item");
    ASSERT_TRUE(itemCopy);
    EXPECT_EQ(itemCopy->getComponent<Droppable>()->dropper.get(), npc);
    EXPECT_FALSE(body->enabled());
    EXPECT_FALSE(mast->enabled());

    // The one-time part never runs twice.
    npc->onKilled();
    int wrecks = 0;
    // find() returns a single object and would hide a second wreck, so the whole list is counted.
    // Entries can be empty, hence the null test; each match adds 1.
    for (const auto& obj : th::world().objects()) wrecks += obj && obj->name == "Wreck";
    EXPECT_EQ(wrecks, 1);
}

}  // namespace
}  // namespace pirates_test
