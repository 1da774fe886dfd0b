// Tower: a gun built on a tower site of the defence map that shoots pirates
// by itself. It lists the NPCs whose bodies overlap its trigger area and
// whose positions lie inside the collider of its "Range" child; whenever
// its gun has reloaded (and the game is playing) it shoots the living
// listed pirate nearest the treasure. Nineteen shots in twenty hit, and a
// hit is the named message "MouseClick", the same shot the player's
// cannons deliver; the damage follows the player's gun.
//
// The template needs children "Cannon", "Nozzle" (where the muzzle effect
// appears) and "Range" (a 2D trigger collider), and a RigidBody2D on the
// tower's own object so the range's overlap reports reach the tower.
#pragma once

#include <array>
#include <vector>

#include "game/GameTypes.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Template.h"

class NPCBase;

class Tower : public th::Component {
public:
    // --- fields, in data order ------------------------------------------------
    const th::Template* fireEffect = nullptr;  // muzzle effect placed at the nozzle at each shot; may be unset
    th::Ref<th::GameObject> cannon;            // the child "Cannon", found at start (nothing depends on it)
    th::Ref<th::GameObject> cannonNozzle;      // the child "Nozzle", found at start: where the effect goes
    th::Ref<th::GameObject> range;             // the child "Range", found at start: its collider is the range
    Gun gunType = Gun::Default;                // selects the reload time only
    std::array<float, 4> gunTypeFireRates{0.0f, 0.75f, 0.5f, 0.15f};  // reload seconds by Gun
    float fireTime = 0;                                               // level time of the last shot, seconds
    std::vector<th::Ref<NPCBase>> inRange;  // NPCs inside the range, each once, in order of entry
    th::Ref<th::GameObject> treasure;       // the level's Treasure object, found at start

    /// The level time is strictly past fireTime plus the reload of gunType.
    bool canFire() const;
    /// The collider of the "Range" child contains `pos` (false without one).
    bool posInRange(th::Vec2 pos) const;
    /// Starts the reload and places the muzzle effect, turned at random,
    /// under the nozzle. Also called by the player's tap that names the tower.
    void FireCannon();
    /// The NPC a shot would go to now: listed, alive, its position inside
    /// the range, taking a shot now (not hit yet in this step), nearest the
    /// treasure (the first listed among equals; the first listed when there
    /// is no treasure). nullptr when none counts.
    NPCBase* chooseTarget() const;

    void start() override;
    /// Shoots when playing, reloaded and a listed pirate counts; on the
    /// fixed steps, so its shots, its misses and the pirates' reactions come
    /// at the same game times at any frame rate.
    void fixedUpdate() override;
    /// Lists an NPC whose position is inside the range.
    void onTriggerStay2D(th::Collider2D& other) override;
    /// Drops an NPC whose overlap ended.
    void onTriggerExit2D(th::Collider2D& other) override;
};
