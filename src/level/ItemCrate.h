// Item crates dropped by sunk pirates: they drift and rock, break under a
// tap after a short pause, give their reward (points, a gun upgrade, an
// explosion that sinks pirates), fade when left alone and remove themselves
// once their sound is over. CannonUpgrade is the short animation of two
// cannon pictures that marks a gun upgrade.
//
// Sections: ItemCrate fields, operations, hooks; CannonUpgrade.
#pragma once

#include <vector>

#include "game/GameTypes.h"
#include "pirates/Droppable.h"
#include "pirates/NPCTypes.h"
#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Template.h"
#include "platform/draw/Sprite.h"
#include "platform/sound/AudioClip.h"
#include "platform/sound/SoundSource.h"

class ItemCrate : public Droppable {
public:
    // --- fields, in data order ---------------------------------------------------
    CrateType crateType = CrateType::Random;  // kind of crate; Random is resolved when made
    std::vector<const th::Sprite*> crateTypesSprites =
        std::vector<const th::Sprite*>(4);            // picture per CrateType; length bounds strong pirates' roll
    float startTime = 0;                              // level time the crate was made
    float maxLifeTime = 7;                            // lifetime, seconds; reduced by the crate type's value when made
    float dirChangeWait = 0.5f;                       // current wait between drift targets, seconds
    float dirChangeWaitTime = 1;                      // upper bound of that wait, seconds
    float dirChangeTime = 0;                          // level time the drift target was last chosen
    th::Vec2 targetPos;                               // current drift target
    float hitTime = 0;                                // level time of the last hit
    float hitWait = 0.001f;                           // minimum seconds between hits
    float fadeStartTime = 0;                          // level time the fade-out began; 0 = not fading
    float fadeTime = 0.5f;                            // length of the fade-out, seconds
    float explodeDuration = 0.5f;                     // seconds the explosion circle grows
    float explodeStartTime = 0;                       // level time the explosion began; 0 = none
    const th::AudioClip* breakClip = nullptr;         // breaking sound
    std::vector<const th::Template*> breakParticles;  // effects made when an ordinary crate breaks
    const th::AudioClip* explodeClip = nullptr;       // explosion sound
    std::vector<const th::Template*> explodeParticles;  // effects made when an explosive crate breaks
    float explosionRadius = 15;                         // final radius of the explosion circle, world units
    float hitpoints = 10;                               // one tap takes 10
    bool killed = false;                                // the break has been carried out
    float killedTime = 0;                               // level time the hitpoints reached 0; 0 = intact
    float killWaitTime = 0.35f;                         // seconds between the breaking hit and the break
    const th::Template* gibbs_model = nullptr;          // wreckage left where the crate broke
    float removeGibAfter = 6;                           // seconds after the breaking hit before removal (once silent)
    th::Ref<th::SoundSource> audioSource;               // the crate's own sound source, taken at start
    std::vector<th::Ref<th::GameObject>> particleObjects;  // effects made by this crate, destroyed with it

    // --- operations ----------------------------------------------------------------
    /// The shot: takes 10 hitpoints; the breaking hit scores 5 per type step.
    void MouseClick();
    /// Removes 10 x force / distance hitpoints (not below 0); no points.
    void ApplyDamage(DamageType dmgType, float force, float distance);
    /// Sets the hitpoints; 0 or less starts the break.
    void SetHealth(float new_health);

    /// Points for breaking a crate of `type`: 5 per step of its value (0 for Random).
    static float cratePoints(CrateType type);
    /// The content a Random crate takes from its dropper's level: drawn from
    /// 0 up to 2, 3 or 4 below levels 6, 12 and 22, and up to `typeCount` from there.
    static CrateType rollCrateType(float dropperLevel, int typeCount);

    // --- hooks ---------------------------------------------------------------------
    void start() override;
    /// Drifting, rocking, the break, the explosion, the fade and removal.
    void update() override;
    /// The choice of the next drift point, while intact.
    void fixedUpdate() override;

private:
    void onKilled();
    /// Fade-out step; true when it removed the crate.
    bool Disappear();
    /// Switches the colliders off and destroys the crate unless its sound
    /// still plays; true when the crate is gone.
    bool Remove();
    void explosionStep(float t);
    void spawnParticles(const std::vector<const th::Template*>& templates);

    // Media and physics call sites.
    void setVisibleAndSolid(bool on);
    void setCollidersEnabled(bool on);
    void setAlpha(float alpha);
    bool soundPlaying() const;
    /// Plays `clip` on the crate's source; a pitch of 0 or less keeps the source's.
    void playClip(const th::AudioClip* clip, float pitch);
    void startParticles(th::GameObject& effect);
};

/// The upgrade animation: two cannon pictures (children "Left" and
/// "Right") pop up and fly to the bottom corners of the screen.
class CannonUpgrade : public th::Component {
public:
    Gun cannonUpgrade = Gun::FastCannon;  // the gun shown; set by UpgradeCannon right after the copy
    std::vector<const th::Sprite*> gunTypeSprites = std::vector<const th::Sprite*>(4);  // pictures by Gun
    float effectStartTime = 0;            // level time the animation began
    float effectDuration = 0.5f;          // seconds
    th::Vec2 startPos;                    // the object's position at the start
    th::Ref<th::GameObject> leftCannon;   // child "Left"
    th::Ref<th::GameObject> rightCannon;  // child "Right"

    void start() override;
    void update() override;
};
