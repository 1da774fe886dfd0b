// NPCBugger: the pirate boat, the one kind of NPC. Adds to NPCBase a level
// (speed and crate odds), a target to sail to, the reaction to a cannon
// shot (the named message "MouseClick": sound, damage, stagger, score), its
// own death sounds and particles, the red fade when it sinks, and the
// Moving state: legs planned towards the target (straight, along an A* path
// on a defence map, or wandering), eight headings, sailing per fixed step.
//
// Sections: fields, public operations, overrides, movement helpers.
#pragma once

#include <string>
#include <vector>

#include "pirates/NPCBase.h"
#include "pirates/PathfindingAStar.h"
#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Template.h"

class TarnholdLevel;

class NPCBugger : public NPCBase {
public:
    // --- fields, in data order ------------------------------------------------
    float level = 1;                              // pirate level; setLevel gives the player's level at spawn
    NPCType npcType = NPCType::Low;               // kind label of the template; read by the tutorial only
    float moveSpeed = 0.75f;                      // sailing speed, world units per second; setLevel recomputes it
    float waitTime = 0;                           // level time the pirate last entered Idle, seconds
    float minWaitDuration = 1;                    // shortest idle wait, seconds (the longest is twice this)
    th::Ref<th::GameObject> target;               // what the pirate sails to (the treasure); none: wander
    th::Vec3 currentTarget;                       // goal of the leg being planned; (0,0,0) = none chosen
    NPCDirection direction = NPCDirection::West;  // heading of the current leg
    bool moveCalculated = false;                  // the current leg has been planned
    float minMoveDist = 2;                        // shortest wander leg, world units
    float moveTime = 0;                           // length of the current leg, world units (not a duration)
    float moveCurTime = 0;                        // fraction of the current leg sailed, 0 towards 1
    th::Vec3 spawnPos;                            // where the pirate stood at Init
    th::Vec3 moveStart;                           // start of the current leg
    th::Vec3 moveEnd;                             // end of the current leg
    float hitTime = 0;                            // level time of the last accepted shot, seconds
    float hitWait = 0.001f;   // seconds after an accepted shot in which shots are ignored; 0 on Tarnhold
    float fadeStartTime = 0;  // level time the death fade began; 0 = not yet
    float fadeTime = 0.5f;    // length of the death fade, seconds
    std::vector<const th::AudioClip*> hitClips;            // hit sounds, one picked at random per accepted shot
    std::vector<const th::AudioClip*> dieClips;            // death sounds, one picked at random
    std::vector<const th::Template*> hitParticles;         // effects started at the pirate on each accepted shot
    std::vector<const th::Template*> dieParticles;         // effects started at the pirate when it dies
    std::vector<th::Ref<th::GameObject>> particleObjects;  // every effect this pirate started; destroyed with it
    PathfindingAStar::SharedPath path;                     // path being followed on the defence map; null = none
    int pathAtPoint = 0;                                   // index of the path point being sailed to
    th::Ref<TarnholdLevel> tarnholdLevel;                  // the defence map (object tagged "PathFinder"), or none

    // --- public operations ---------------------------------------------------------
    /// Sets the pirate's level and its speed: lvl / 17 + 0.9 units per second.
    void setLevel(float lvl);
    /// atan2(vec2.y - vec1.y, vec2.x - vec1.x) in radians.
    static float AngleInRad(th::Vec3 vec1, th::Vec3 vec2);
    /// The same in degrees.
    static float AngleInDeg(th::Vec3 vec1, th::Vec3 vec2);
    /// The heading of a leg from `from` to `to`: (theta + 180) / 45 in single
    /// precision, rounded half to even, 8 wrapping to 0 (West). A leg of
    /// length 0 has theta 0 and heads East.
    static NPCDirection headingOf(th::Vec3 from, th::Vec3 to);
    /// The heading of a leg at `theta` degrees (-180..180, 0 along +x, 90
    /// along +y); boundaries go to the four main directions.
    static NPCDirection directionForAngle(float theta);

    // --- overrides -------------------------------------------------------------------
    void Init() override;
    /// Base entry, "Speed" 0, then the pirate's entry actions for the state.
    void GotoState(NPCState new_state) override;
    bool StateIdle() override;        // waits 1 to 2 s (redrawn every step), then Moving
    bool StateMoving() override;      // path search, goal, leg planning, sailing
    bool StateDistracted() override;  // back to Idle once the animation shows Idle + direction
    bool StateDead() override;        // red fade, then the base death sequence
    void PlayDeathClip() override;    // one of dieClips at a pitch of 0.95..1.15
    void DropItem() override;         // drops with odds set by level and NPCMaxLevel
    void Remove() override;           // waits for the fade and the sound; takes the particles along

    /// Receiver of the named message "MouseClick": one cannon shot. Ignored
    /// unless alive and strictly past hitTime + hitWait; then hit sound,
    /// damage by the player's gun, Distracted, 2.5 points per hitpoint taken
    /// (25 for a plain cannon's 10) and on a kill the bonus 25 x (distance to
    /// target) / (spawn distance to target), and a score pop-up of what the
    /// shot earned.
    void MouseClick();
    /// A shot now would count: afloat and strictly past hitTime + hitWait.
    bool takesShotNow() const;
    /// Damage from a blast (an explosive crate): the base's damage, scored
    /// like a shot (2.5 points per hitpoint taken, the sink bonus on a kill,
    /// a pop-up), so that a pirate pays the same however it is sunk.
    void ApplyDamage(DamageType dmgType, float force, float distance);

private:
    /// Clears the path on every entry into Moving.
    void StateMovePrep();
    /// Scores `taken` hitpoints of damage (and the sink bonus when `lethal`)
    /// and shows what they earned.
    void scoreDamage(float taken, bool lethal);
    void GoingLeft();
    void GoingRight();

    // --- movement helpers --------------------------------------------------------------
    /// The path finder while the defence map lives, else nullptr.
    PathfindingAStar* livePathFinder() const;
    void searchPath();
    void chooseGoal();
    void planLeg();
    void sail();
    /// World point of path point `index` (the cell's lower-left corner).
    th::Vec3 pathPoint(int index) const;
    /// Starts a copy of every template at the pirate's pose and lists it.
    void startParticles(const std::vector<const th::Template*>& templates);
    /// The end of a wander leg: a random point near spawnPos, kept inside
    /// the middle of the screen.
    th::Vec3 wanderEnd() const;
    /// Plays "Idle"/"Move"/"Stagger"/"Die" + the current direction's name.
    void playDirectionalState(const char* prefix);
};
