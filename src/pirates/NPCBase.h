// NPCBase: the base component of every non-player character. A small state
// machine: a table of seven state functions indexed by NPCState, built once
// at initialisation and bound to the most derived overrides, run once per
// fixed step; GotoState is the only way to change state. The base class
// supplies the death sequence (delay, death sound, wreck, drop, colliders
// off, removal once the sound has ended) and the damage rule.
//
// Sections: fields, virtual operations (slot order), damage, hooks,
// media and physics call sites.
#pragma once

#include <array>
#include <string>

#include "pirates/NPCTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Template.h"

namespace th {
struct AudioClip;
}

class NPCBase : public th::Component {
public:
    /// One entry of the state table: a state operation bound to its NPC.
    /// Calling it dispatches virtually, so it runs the most derived override.
    /// Trivially copyable, so a caller can hold a copy while the state
    /// function destroys the NPC.
    struct StateFunction {
        NPCBase* self = nullptr;
        bool (NPCBase::*operation)() = nullptr;
        explicit operator bool() const { return self && operation; }
        bool operator()() const { return (self->*operation)(); }
    };

    // --- fields, in data order ------------------------------------------------
    /// NPCs initialised in this run, minus one; never reset by a scene
    /// load (state of the running engine).
    static int& npcCount();
    int npcNumber = -1;   // serial number given by Init (0 for the run's first NPC); its path-finder slot
    int IdleAnims = 1;    // animation variants of the idle state
    int ActingAnims = 1;  // variants of the acting state
    int AttackAnims = 1;  // variants of the attack state
    NPCState currentState = NPCState::Idle;                    // the current state
    std::array<StateFunction, kNPCStateCount> stateFunctions;  // the state table, built by Init
    float state_change_time = 0;                               // level time the current state was entered, seconds
    // The animation controller and the sound source are the first of each on
    // the NPC's object or its descendants; the call sites below find them.
    float hitpoints = 100;                      // health; 0 or less is dead
    bool killed = false;                        // the one-time death actions have run
    float killedTime = 0;                       // level time the hitpoints last reached 0, seconds
    float killWaitTime = 0.25f;                 // seconds from hitpoints 0 to the one-time death actions
    const th::Template* gibbs_model = nullptr;  // wreck placed where the NPC dies; may be unset
    float removeGibAfter = 6;                   // seconds after killedTime the NPC's object goes
    const th::AudioClip* deathClip = nullptr;   // death sound of the base class; may be unset
    const th::Template* drop_item = nullptr;    // item the NPC may drop (carries a Droppable); may be unset

    // --- virtual operations, in slot order --------------------------------------
    /// Once, before the NPC's first frame: serial number, state table, partners.
    virtual void Init();
    /// Every fixed step: enters Dead when the hitpoints are gone, CheckState,
    /// then the current state's table entry.
    virtual void NPCUpdate();
    /// Hook run every step just before the state function; empty here.
    virtual void CheckState();
    /// The only way to change state: stores the state and its entry time and
    /// clears the "Attack" flag unless the new state is Attack. Overrides add
    /// entry actions after calling this. Never runs a state function.
    virtual void GotoState(NPCState new_state);
    virtual bool StateDisabled();    // nothing
    virtual bool StateIdle();        // redraws "PickAnim" from IdleAnims every step
    virtual bool StateActing();      // redraws "PickAnim" from ActingAnims
    virtual bool StateAttack();      // redraws "PickAnim" from AttackAnims, raises "Attack"
    virtual bool StateDistracted();  // nothing
    virtual bool StateMoving();      // nothing
    virtual bool StateDead();        // the death sequence, every step while dead
    /// Stops the sound source and plays deathClip on it (each when present).
    virtual void PlayDeathClip();
    /// Copies drop_item at the NPC's pose and registers as its dropper.
    virtual void DropItem();
    /// The one-time death actions: wreck, drop, colliders off, killed set.
    /// Does nothing twice, nor once the NPC's object is gone.
    virtual void onKilled();
    /// Destroys the NPC's scene object at once.
    virtual void Remove();

    // --- damage -------------------------------------------------------------------
    /// Removes 10 x force / distance hitpoints, never below 0; stamps
    /// killedTime when they reach 0. dmgType is not read.
    void ApplyDamage(DamageType dmgType, float force, float distance);

    // --- hooks --------------------------------------------------------------------
    void start() override { Init(); }
    void fixedUpdate() override { NPCUpdate(); }

protected:
    /// Sets the hitpoints unchanged (not clamped); stamps killedTime at 0 or less.
    void SetHealth(float new_health);

    // --- media and physics call sites -----------------------------------------------
    // Every animation, sound and collider call of the NPCs goes through
    // these, so the state logic does not depend on the media types.
    void setAnimInt(const char* name, int value);
    void setAnimFloat(const char* name, float value);
    void setAnimBool(const char* name, bool value);
    /// Plays an animation state by name from its start.
    void playAnimState(const std::string& state);
    /// Name of the animation controller's current state on its first layer.
    std::string currentAnimState() const;
    /// The NPC's sound source exists and is playing.
    bool soundPlaying() const;
    /// Stops the NPC's sound source, if it has one.
    void stopSound();
    /// Disables every 2D collider on the NPC's object and its descendants.
    void disableColliders();
    /// Gives the sound source `clip` and `pitch` and plays it after `delay` seconds.
    void playClip(const th::AudioClip* clip, float pitch, float delay);
};
