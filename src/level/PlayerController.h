// The player: taps and cannons (judging a press, the tap queue and shot
// delivery, the gun and its upgrade timer) and the level tally (score,
// experience, waves, the end-of-game total). PlayerStart makes the player
// when a level starts without one.
//
// Sections: TouchHelper, PlayerController fields, taps and guns, tally,
// resets, hooks, PlayerStart.
#pragma once

#include <array>
#include <vector>

#include "game/GamePlatform.h"
#include "game/GameTypes.h"
#include "game/Session.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Template.h"
#include "platform/draw/Sprite.h"
#include "platform/sound/AudioClip.h"
#include "platform/sound/SoundSource.h"

class Tower;

/// One accepted tap waiting to reach its target (a plain record).
struct TouchHelper {
    TapLocation location = TapLocation::None;  // half tapped; None for a refused tap
    th::Vec3 position;                         // the tap's point in world coordinates
    int atFrame = 0;                           // fixed steps already searched, from 0
    bool used = false;                         // finished; leaves the queue
    th::Ref<Tower> tower;                      // a tower firing together with this tap, or none

    TouchHelper() = default;
    explicit TouchHelper(th::Vec3 pos) : position(pos) {}
    TouchHelper(th::Vec3 pos, TapLocation loc) : location(loc), position(pos) {}
    TouchHelper(th::Vec3 pos, TapLocation loc, th::Ref<Tower> t) : location(loc), position(pos), tower(t) {}
};

using game_platform::TapHit;

/// The target a queued tap hits among `hits`: only hits on rigid bodies
/// count; a crate is taken when nothing was chosen yet or when it is
/// explosive, a pirate always replaces the choice. nullptr for none.
th::GameObject* chooseTapTarget(const std::vector<TapHit>& hits);

/// Rounds to the nearest whole number, halves to the even neighbour
/// (2.5 gives 2, 3.5 gives 4, -2.5 gives -2).
int roundHalfToEven(float value);

class PlayerController : public th::Component, public game::PlayerTally {
public:
    // --- fields, in data order ---------------------------------------------------
    const th::Template* tapPrefab = nullptr;              // tap mark dropped at each accepted tap
    const th::AudioClip* tapSound = nullptr;              // cannon shot
    const th::AudioClip* tapFailSound = nullptr;          // refused tap
    th::Ref<th::SoundSource> audioRight;                  // first sound source of the player object: right cannon
    th::Ref<th::SoundSource> audioLeft;                   // second: left cannon
    th::Ref<th::SoundSource> audioOther;                  // third: fail, upgrade and downgrade sounds
    int totalTaps = 0;                                    // accepted taps in this level
    int totalHits = 0;                                    // taps that reached a pirate or crate
    float score = 0;                                      // points earned in this level
    float bonus = 0;                                      // bonus of the last finished game
    float final_score = 0;                                // score + bonus of the last finished game
    float xp = 0;                                         // experience in this level
    float level = 1;                                      // experience level: floor(xp / 9) + 1, always whole
    int wave = 0;                                         // current wave from 0; -1 before the spawner's first wave
    bool touchHeld = false;                               // a press that fired is still held down
    int touchFrames = 5;                                  // fixed steps a queued tap may search for a target
    std::vector<TouchHelper> user_touches;                // the tap queue
    std::vector<th::Ref<th::GameObject>> touchedObjects;  // cleared on every release
    float touchLeftTime = 0;                              // level time the left cannon last fired; 0 = never
    float touchRightTime = 0;                             // level time the right cannon last fired; 0 = never
    float doubleFireLeftTime = 0;   // level time the right cannon last covered a left tap; 0 = none
    float doubleFireRightTime = 0;  // level time the left cannon last covered a right tap; 0 = none
    float doubleFireDelay = 0.25f;  // seconds a cover shot keeps its half from its own cannon
    Gun gunType = Gun::Default;     // current gun of both cannons
    std::array<float, 4> gunTypeFireRates{0, 0.75f, 0.5f, 0.15f};  // reload seconds by Gun
    std::vector<const th::Sprite*> gunTypeSprites =
        std::vector<const th::Sprite*>(4);             // gun pictures by Gun; length caps upgrades
    float gunUpgradeStartTime = 0;                     // level time the current upgrade began
    float gunUpgradeTime = 10;                         // seconds an upgrade lasts (half for MachineGun)
    const th::AudioClip* gunUpgradeSound = nullptr;    // played on upgrade
    const th::AudioClip* gunDowngradeSound = nullptr;  // played when an upgrade ends
    const th::Template* gunUpgradeEffect = nullptr;    // upgrade animation (carries a CannonUpgrade)
    const th::Template* scoreEffect = nullptr;         // score pop-up (carries a PointsEffect)

    // --- taps and guns -------------------------------------------------------------
    /// Starts or steps up a gun upgrade and restarts its timer.
    void UpgradeCannon();
    /// Fraction of the running upgrade still to go: 1 at its start, falling to 0.
    float getGunUpgradeTime() const;
    /// 0 while the cannon is ready (or never fired); climbs 0 to 1 while it reloads.
    float getRightGunFireReloadPerc() const;
    float getLeftGunFireReloadPerc() const;
    /// The picture of the current gun (none when the list is short).
    const th::Sprite* getGunTypeSprite() const;

    /// Judges a press at a screen position (pixels, y up): which cannon, if
    /// any, fires. Returns the tap with location None when refused.
    TouchHelper allowTouch(th::Vec2 screenPos);
    /// Queues an accepted tap: fires its half's sound, drops a tap mark.
    void addTouchPosition(const TouchHelper& touch);

    // --- tally ----------------------------------------------------------------------
    void addScore(float add) override { score += add; }
    float getScore() const override { return score; }
    float getBonus() const { return bonus; }
    float getFinalScore() const override { return final_score; }
    float getXP() const { return xp; }
    float getLevel() const override { return level; }
    int getTaps() const override { return totalTaps; }
    int getHits() const override { return totalHits; }
    /// Adds experience and recomputes `level`.
    void addXP(float exp) override;
    void setWave(int wve) { wave = wve; }
    /// The wave as shown to the player, from 1.
    int getWave() const override { return wave + 1; }
    Gun currentGun() const override { return gunType; }
    /// Makes a score pop-up at `pos` showing `score` rounded half to even;
    /// none for exactly 0.
    void addScoreEffect(th::Vec3 pos, float score) override;
    /// Totals the game: bonus (when `complete`), final score, and on a
    /// Corvane level the offer to the high scores.
    void GameEnd(bool complete);

    // --- resets -----------------------------------------------------------------------
    /// Clears the per-level state: tally, tap queue, reload and cover stamps, gun.
    void LevelReset();
    /// The same as LevelReset.
    void Reset();
    /// LevelReset, then destroys the player's scene object at once.
    void Destroy();

    // --- hooks ---------------------------------------------------------------------------
    void start() override;
    void update() override;       // upgrade timer
    void lateUpdate() override;   // reads touches and the mouse
    void fixedUpdate() override;  // delivers queued taps

private:
    /// A press by `pointerId` (-1 the mouse, else a finger) at `screenPos`.
    void judgeAndQueue(th::Vec2 screenPos, int pointerId);
    /// Serves a press on one half: its own cannon when ready and the half is
    /// not closed by a cover shot, else the other cannon covers. False: refused.
    bool serveHalf(float t, bool ownReady, float& ownShot, float& halfCover, bool otherReady, float& otherShot);
    void release();
    void deliverShots();
    void fireTower(const TouchHelper& touch);
    int gunUpgradeCap() const;
    float upgradeDuration() const;
    float reloadPerc(float lastShot) const;
    void offerHighScore(int levelNum, int finalScore);
    void playCannonSound(TapLocation location);
    void playFailSound();
    void playOtherSound(const th::AudioClip* clip);
};

/// The player of the run: the game manager's player, else the first
/// controller in the loaded scenes; nullptr when there is none.
PlayerController* levelPlayer();

/// Creates the player from `playerPrefab` when a level starts without one.
class PlayerStart : public th::Component {
public:
    const th::Template* playerPrefab = nullptr;  // the player's object template

    void start() override;
};
