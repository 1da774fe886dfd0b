/*
 * Steps an NPC through its states and carries it from damage to removal. Init has to fill the
 * state table before a step can run any state function. Each step deals with lost health first,
 * then the CheckState hook, then the function of whichever state is current by then. Damage only
 * lowers hitpoints and stamps killedTime; the next step enters Dead, where StateDead measures both
 * of its waits from that stamp and uses killed to tell whether the one-time actions are done.
 */
#include "pirates/NPCBase.h"

#include <algorithm>

#include "game/RunState.h"
#include "game/GamePlatform.h"
#include "pirates/Droppable.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "platform/sound/AudioClip.h"
#include "platform/core/World.h"

TH_COMPONENT(NPCBase) {
    type.field("npcNumber", &NPCBase::npcNumber)
        .field("IdleAnims", &NPCBase::IdleAnims)
        .field("ActingAnims", &NPCBase::ActingAnims)
        .field("AttackAnims", &NPCBase::AttackAnims)
        .field("currentState", &NPCBase::currentState)
        .field("state_change_time", &NPCBase::state_change_time)
        .field("hitpoints", &NPCBase::hitpoints)
        .unit("hit points")
        .field("killed", &NPCBase::killed)
        .field("killedTime", &NPCBase::killedTime)
        .field("killWaitTime", &NPCBase::killWaitTime)
        .atLeast(0)
        .unit("s")
        .field("gibbs_model", &NPCBase::gibbs_model)
        .field("removeGibAfter", &NPCBase::removeGibAfter)
        .atLeast(0)
        .unit("s")
        .field("drop_item", &NPCBase::drop_item)
        .field("deathClip", &NPCBase::deathClip)
        .ignores("DistractedAnims");
}

namespace {
struct PirateCount {
    // Starts at -1 because Init increments before reading: the first NPC gets 0, the second 1.
    int last = -1;
};
}  // namespace

int& NPCBase::npcCount() { return game::runState<PirateCount>().last; }

// --- initialisation and the step ---------------------------------------------------

void NPCBase::Init() {
    npcNumber = ++npcCount();
    // Member pointers to virtual operations dispatch virtually, so each entry
    // runs the most derived override without any switch over the states.
    constexpr std::array<bool (NPCBase::*)(), kNPCStateCount> operations{
        &NPCBase::StateDisabled,   &NPCBase::StateIdle,   &NPCBase::StateActing, &NPCBase::StateAttack,
        &NPCBase::StateDistracted, &NPCBase::StateMoving, &NPCBase::StateDead,
    };
    // The list above must keep the numeric order of NPCState, since NPCUpdate uses the state
    // itself as the index.
    for (std::size_t i = 0; i < operations.size(); ++i) stateFunctions[i] = StateFunction{this, operations[i]};
}

void NPCBase::NPCUpdate() {
    // The test for Dead keeps this to one entry; without it every step would stamp
    // state_change_time again and repeat the entry actions of overrides.
    if (hitpoints <= 0 && currentState != NPCState::Dead) GotoState(NPCState::Dead);
    CheckState();
    // Read after CheckState, so a state change made in that hook takes effect in the same step. A
    // negative value would turn into a huge index and fail the range test too.
    const auto index = static_cast<std::size_t>(currentState);
    if (index >= stateFunctions.size()) return;  // a state value from bad data runs nothing
    // A copy: the state function may destroy this NPC (Remove).
    const StateFunction run = stateFunctions[index];
    if (run) run();
}

void NPCBase::CheckState() {}

void NPCBase::GotoState(NPCState new_state) {
    currentState = new_state;
    state_change_time = th::Time::levelTime();
    // StateAttack raises the flag every step but never lowers it, so leaving the state has to.
    if (new_state != NPCState::Attack) setAnimBool("Attack", false);
}

// --- base state functions ------------------------------------------------------------

bool NPCBase::StateDisabled() { return true; }

bool NPCBase::StateIdle() {
    setAnimInt("PickAnim", th::Random::below(IdleAnims));
    return true;
}

bool NPCBase::StateActing() {
    setAnimInt("PickAnim", th::Random::below(ActingAnims));
    return true;
}

bool NPCBase::StateAttack() {
    setAnimInt("PickAnim", th::Random::below(AttackAnims));
    setAnimBool("Attack", true);
    return true;
}

bool NPCBase::StateDistracted() { return true; }

bool NPCBase::StateMoving() { return true; }

bool NPCBase::StateDead() {
    const float now = th::Time::levelTime();
    if (!killed) {
        // With the default times and hitpoints gone at 10 s, the death actions run on the first
        // step after 10.25 s and removal can come on the first step after 16 s.
        if (now > killedTime + killWaitTime) {
            PlayDeathClip();
            onKilled();
        }
        // onKilled is virtual and can return early, so killed is tested again; while it stays
        // false, the clip and the actions are tried again on the next step.
        if (!killed) return true;
    }
    // A death sound still playing holds the removal back until it ends.
    if (!soundPlaying() && now > killedTime + removeGibAfter) Remove();
    return true;
}

// --- death ---------------------------------------------------------------------------

void NPCBase::PlayDeathClip() {
    // Stops even when there is no deathClip, so a sound begun earlier in life does not delay the
    // removal in StateDead.
    stopSound();
    if (deathClip) playClip(deathClip, 1.0f, 0.0f);
}

void NPCBase::DropItem() {
    if (!drop_item) return;
    th::Transform& t = transform();
    th::GameObject* item = th::instantiate(drop_item, t.position(), t.rotation());
    if (!item) return;
    if (auto* droppable = item->getComponent<Droppable>()) droppable->setDroppedBy(this);
}

void NPCBase::onKilled() {
    if (!gameObject() || gameObject()->destroyPending() || killed) return;
    th::Transform& t = transform();
    if (gibbs_model) th::instantiate(gibbs_model, t.position(), t.rotation());
    DropItem();
    disableColliders();
    killed = true;
}

// The NPC goes with its object, so a caller must not touch members afterwards; StateDead just
// returns a constant.
void NPCBase::Remove() { th::destroyImmediate(gameObject()); }

// --- damage --------------------------------------------------------------------------

void NPCBase::ApplyDamage(DamageType /*dmgType*/, float force, float distance) {
    // Force 2 at distance 0.5 takes 40 points, so 100 becomes 60. The clamp yields exactly 0,
    // which the equality test below relies on. A further hit at 0 stamps killedTime again and so
    // restarts the waits.
    hitpoints = std::max(0.0f, hitpoints - 10 * force / distance);
    if (hitpoints == 0) killedTime = th::Time::levelTime();
}

void NPCBase::SetHealth(float new_health) {
    hitpoints = new_health;
    // Tests for 0 or less because the value is not clamped here: -5 stays -5 and still counts as
    // dead.
    if (hitpoints <= 0) killedTime = th::Time::levelTime();
}

// --- media and physics call sites -------------------------------------------------------

void NPCBase::setAnimInt(const char* name, int value) { game_platform::setAnimInt(*gameObject(), name, value); }
// These wrappers dereference gameObject() directly, so they may be called only while the NPC has
// an object.
void NPCBase::setAnimFloat(const char* name, float value) { game_platform::setAnimFloat(*gameObject(), name, value); }
void NPCBase::setAnimBool(const char* name, bool value) { game_platform::setAnimBool(*gameObject(), name, value); }
void NPCBase::playAnimState(const std::string& state) { game_platform::playAnimState(*gameObject(), state); }
std::string NPCBase::currentAnimState() const { return game_platform::currentAnimState(*gameObject()); }
bool NPCBase::soundPlaying() const { return game_platform::soundPlaying(*gameObject()); }
void NPCBase::stopSound() { game_platform::stopSound(*gameObject()); }
void NPCBase::disableColliders() { game_platform::disableColliders(*gameObject()); }
void NPCBase::playClip(const th::AudioClip* clip, float pitch, float delay) {
    game_platform::playClip(*gameObject(), clip, pitch, delay);
}
