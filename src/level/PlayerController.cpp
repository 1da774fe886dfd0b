/*
 * Turns presses into cannon shots and keeps the level's tally. lateUpdate reads touches and the
 * mouse, allowTouch decides which cannon serves a press, and an accepted tap waits in user_touches
 * until deliverShots, run on the fixed step, finds a target under it or gives up. Reload and cover
 * timing compare stamps of the level clock with the current time, and a stamp of 0 means none.
 * UpgradeCannon picks the gun, which sets the reload time, and update takes it away again. The
 * player object outlives scene loads, so LevelReset has to clear the old level's stamps and tally.
 */
#include "level/PlayerController.h"

#include <algorithm>
#include <cmath>

#include "game/GamePlatform.h"
#include "game/Messages.h"
#include "level/GameManager.h"
#include "level/ItemCrate.h"
#include "level/LevelSettings.h"
#include "pirates/NPCBase.h"
#include "pirates/PointsEffect.h"
#include "pirates/Tower.h"
#include "pirates/TowerBase.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "progress/HighScores.h"
#include "progress/MenuCorvane.h"

// The sound sources, the tap queue and touchedObjects are not registered: start() looks the
// sources up, and the other two are filled and emptied while the game runs.
TH_COMPONENT(PlayerController) {
    type.field("tapPrefab", &PlayerController::tapPrefab)
        .field("tapSound", &PlayerController::tapSound)
        .field("tapFailSound", &PlayerController::tapFailSound)
        .field("totalTaps", &PlayerController::totalTaps)
        .field("totalHits", &PlayerController::totalHits)
        .field("score", &PlayerController::score)
        .field("bonus", &PlayerController::bonus)
        .field("final_score", &PlayerController::final_score)
        .field("xp", &PlayerController::xp)
        .field("level", &PlayerController::level)
        .field("wave", &PlayerController::wave)
        .field("touchHeld", &PlayerController::touchHeld)
        .field("touchFrames", &PlayerController::touchFrames)
        .field("touchLeftTime", &PlayerController::touchLeftTime)
        .field("touchRightTime", &PlayerController::touchRightTime)
        .field("doubleFireLeftTime", &PlayerController::doubleFireLeftTime)
        .field("doubleFireRightTime", &PlayerController::doubleFireRightTime)
        .field("doubleFireDelay", &PlayerController::doubleFireDelay)
        .atLeast(0)
        .unit("s")
        .field("gunType", &PlayerController::gunType)
        .field("gunTypeFireRates", &PlayerController::gunTypeFireRates)
        .atLeast(0)
        .unit("s")
        .field("gunTypeSprites", &PlayerController::gunTypeSprites)
        .field("gunUpgradeStartTime", &PlayerController::gunUpgradeStartTime)
        .field("gunUpgradeTime", &PlayerController::gunUpgradeTime)
        .atLeast(0)
        .unit("s")
        .field("gunUpgradeSound", &PlayerController::gunUpgradeSound)
        .field("gunDowngradeSound", &PlayerController::gunDowngradeSound)
        .field("gunUpgradeEffect", &PlayerController::gunUpgradeEffect)
        .field("scoreEffect", &PlayerController::scoreEffect)
        .ignores("tapWaterPrefab")
        .method("UpgradeCannon", &PlayerController::UpgradeCannon)
        .method("addScore", &PlayerController::addScore)
        .method("addXP", &PlayerController::addXP)
        .method("setWave", &PlayerController::setWave)
        .method("GameEnd", &PlayerController::GameEnd)
        .method("LevelReset", &PlayerController::LevelReset)
        .method("Reset", &PlayerController::Reset)
        .method("Destroy", &PlayerController::Destroy);
}

TH_COMPONENT(PlayerStart) { type.field("playerPrefab", &PlayerStart::playerPrefab); }

namespace {

constexpr float kXPPerLevel = 9;          // experience points per experience level
constexpr float kBonusGraceSeconds = 30;  // seconds added to the time left (or taken per wave) in the end bonus
constexpr float kBonusPerSecond = 10;     // end-bonus points per second
constexpr float kLevelForGunSteps =
    16;  // above this player level an upgrade steps up the gun, below it gives the fast cannon
constexpr float kCannonPitchLow = 0.95f, kCannonPitchHigh = 1.15f;  // cannon sounds vary at random between these

// Without level settings the level counts as Corvane, so presses fire cannons instead of selecting
// tower sites.
LevelType currentLevelType() {
    LevelSettings* s = LevelSettings::instance().get();
    return s ? s->levelType : LevelType::Corvane;
}

th::Quat randomTurn() { return th::Quat::euler(0, 0, th::EffectRandom::range(0.0f, 360.0f)); }

// Where a template's root is authored, so a copy made "as is" lands there.
th::Vec3 authoredPosition(const th::Template& t) {
    const th::Json& o = t.object();
    // A position needs at least two numbers; a missing z becomes 0, so [3, 4] gives (3, 4, 0).
    if (o.contains("position") && o["position"].is_array() && o["position"].size() >= 2) {
        const th::Json& p = o["position"];
        return {p[0].get<float>(), p[1].get<float>(), p.size() > 2 ? p[2].get<float>() : 0.0f};
    }
    return {};
}

}  // namespace

// The result depends on the order of the hits. Plain crate, pirate, plain crate gives the pirate;
// pirate, explosive crate gives the crate; the same two reversed give the pirate. Of two plain
// crates the first stays, of two pirates the last wins.
th::GameObject* chooseTapTarget(const std::vector<TapHit>& hits) {
    th::GameObject* target = nullptr;
    for (const TapHit& hit : hits) {
        if (!hit.object || !hit.attachedToBody) continue;
        if (ItemCrate* crate = hit.object->getComponent<ItemCrate>()) {
            if (!target || crate->crateType == CrateType::Explosive) target = hit.object;
        } else if (hit.object->getComponent<NPCBase>()) {
            target = hit.object;
        }
    }
    return target;
}

// --- taps ------------------------------------------------------------------------

TouchHelper PlayerController::allowTouch(th::Vec2 screenPos) {
    // The world point is fixed here, so the later search looks at the place that was pressed even
    // if the view has moved since.
    TouchHelper touch(game_platform::screenToWorld(screenPos));

    if (currentLevelType() == LevelType::Tarnhold) {
        // On the defence map a tap selects a tower site and fires no cannon.
        if (game_platform::pointerOverSelectedUi("InGameUI")) return touch;
        // The first tower site under the point takes the click and ends the search. The returned
        // tap keeps location None, which is what stops judgeAndQueue from queuing a shot.
        for (const TapHit& hit : game_platform::collidersAtPoint(touch.position)) {
            if (!hit.object) continue;
            bool towerBase =
                std::any_of(hit.object->components().begin(), hit.object->components().end(),
                            [](const auto& c) { return dynamic_cast<const TowerBase*>(c.get()) != nullptr; });
            if (towerBase) {
                th::sendMessage(hit.object, msg::MouseClick, {}, th::SendMode::DontRequireReceiver);
                break;
            }
        }
        return touch;
    }

    const float t = th::Time::levelTime();
    const float r = gunTypeFireRates[static_cast<std::size_t>(gunType)];
    // Cover stamps expire here, before serveHalf reads them, because serveHalf tests them only
    // against 0.
    if (t > doubleFireRightTime + doubleFireDelay) doubleFireRightTime = 0;
    if (t > doubleFireLeftTime + doubleFireDelay) doubleFireLeftTime = 0;
    // The comparison is strict: with a reload of 0.5 s, a cannon fired at 10.0 is still reloading
    // at 10.5. With a reload of 0 it is ready as soon as the clock has moved on.
    const bool rightReady = touchRightTime == 0 || t > touchRightTime + r;
    const bool leftReady = touchLeftTime == 0 || t > touchLeftTime + r;

    const int halfWidth = static_cast<int>(game_platform::screenSize().x) / 2;
    if (screenPos.x > static_cast<float>(halfWidth)) {
        // An accepted press writes the shot stamps through these references, so allowTouch is no
        // mere query: calling it twice for one press can use up both cannons.
        if (serveHalf(t, rightReady, touchRightTime, doubleFireRightTime, leftReady, touchLeftTime)) {
            touch.location = TapLocation::Right;
        }
    } else if (serveHalf(t, leftReady, touchLeftTime, doubleFireLeftTime, rightReady, touchRightTime)) {
        touch.location = TapLocation::Left;
    }
    return touch;
}

// Example with a reload of 0.5 s and a cover delay of 0.25 s: the right cannon fires at 10.0 and a
// new right tap comes at 10.4. The left cannon covers, setting doubleFireRightTime and
// touchLeftTime to 10.4. At 10.6 the right cannon has reloaded, but its half stays closed until
// 10.65 and the left one is reloading until 10.9, so a tap is refused. At 10.7 the right cannon
// fires again.
bool PlayerController::serveHalf(float t, bool ownReady, float& ownShot, float& halfCover, bool otherReady,
                                 float& otherShot) {
    if (ownReady && halfCover == 0) {
        ownShot = t;
        return true;
    }
    // The other cannon covers this half, but never for a press that is still held.
    if (otherReady && !touchHeld) {
        // Both stamps are needed: halfCover closes this half to its own cannon for a moment, and
        // otherShot starts the reload of the cannon that really fired.
        halfCover = t;
        otherShot = t;
        return true;
    }
    return false;
}

void PlayerController::addTouchPosition(const TouchHelper& touch) {
    // Set only for an accepted tap. From here until release() the press can fire its own cannon
    // again after each reload, but can't borrow the other one.
    touchHeld = true;
    user_touches.push_back(touch);
    ++totalTaps;
    playCannonSound(touch.location);
    if (currentLevelType() != LevelType::Tarnhold && tapPrefab) {
        th::instantiate(tapPrefab, touch.position, randomTurn());
    }
}

void PlayerController::judgeAndQueue(th::Vec2 screenPos, int pointerId) {
    // A press on a control of the level's HUD (its pause button) is no shot.
    if (currentLevelType() != LevelType::Tarnhold && game_platform::pointerOverSelectedUi("InGameUI", pointerId)) {
        return;
    }
    // This runs again for a press that goes on, so holding the mouse button repeats fire at the
    // pace of the reload time. Refusals during such a hold are silent, since touchHeld is set; a
    // press that has not fired yet gets the fail sound.
    TouchHelper touch = allowTouch(screenPos);
    if (touch.location != TapLocation::None) {
        addTouchPosition(touch);
    } else if (!touchHeld) {
        playFailSound();
    }
}

void PlayerController::release() {
    touchHeld = false;
    touchedObjects.clear();
}

void PlayerController::lateUpdate() {
    if (!game::playing()) return;
    const int touches = th::Input::touchCount();
    for (int i = 0; i < touches; ++i) {
        const th::Touch& touch = th::Input::touch(i);
        switch (touch.phase) {
            case th::TouchPhase::Began:
            // A moving finger is judged like a new press, so dragging keeps firing as reloads
            // allow. A finger at rest is not judged, unlike the mouse button below, which is
            // judged in every frame it is down.
            case th::TouchPhase::Moved: judgeAndQueue(touch.position, touch.fingerId); break;
            case th::TouchPhase::Ended:
            case th::TouchPhase::Canceled: release(); break;
            case th::TouchPhase::Stationary: break;
        }
    }
    if (th::Input::mouseButton(0)) judgeAndQueue(th::Input::mousePosition(), -1);
    // The release is handled after the press, so judgeAndQueue still sees the touchHeld of the
    // press that is ending.
    if (th::Input::mouseButtonUp(0)) release();
}

void PlayerController::fixedUpdate() { deliverShots(); }

// The tap is tried at its fixed point over several steps, so a pirate walking into that point
// shortly after the press is still hit. With touchFrames at 5 the search runs at atFrame 0 to 4,
// and the next step drops the tap without counting a hit.
void PlayerController::deliverShots() {
    for (TouchHelper& touch : user_touches) {
        if (touch.atFrame >= touchFrames) {
            touch.used = true;
            continue;
        }
        th::GameObject* target = chooseTapTarget(game_platform::collidersAtPoint(touch.position));
        if (target && !touch.used) {
            th::sendMessage(target, msg::MouseClick, {}, th::SendMode::DontRequireReceiver);
            touch.used = true;
            if (touch.tower.id()) fireTower(touch);
            ++totalHits;
        }
        ++touch.atFrame;
    }
    // Finished taps are only marked inside the loop and removed here, because erasing there would
    // invalidate the loop's iterators.
    std::erase_if(user_touches, [](const TouchHelper& t) { return t.used; });
}

void PlayerController::fireTower(const TouchHelper& touch) {
    Tower* tower = touch.tower.get();
    if (!tower) return;
    if (tapPrefab) th::instantiate(tapPrefab, touch.position, randomTurn());
    tower->FireCannon();
}

// --- guns ---------------------------------------------------------------------------

int PlayerController::gunUpgradeCap() const {
    // The picture list caps upgrades; a short or overlong list still keeps
    // the gun among the ones that have a reload time.
    int last = static_cast<int>(gunTypeSprites.size()) - 1;
    // Four pictures give 3 as the last index. An empty list gives -1, which is raised to
    // FastCannon; the size is cast to int before the subtraction so that it can go below zero.
    return std::clamp(last, static_cast<int>(Gun::FastCannon), static_cast<int>(Gun::MachineGun));
}

const th::Sprite* PlayerController::getGunTypeSprite() const {
    auto i = static_cast<std::size_t>(gunType);
    return i < gunTypeSprites.size() ? gunTypeSprites[i] : nullptr;
}

// Each call restarts the timer from now; time left from an earlier upgrade is not added.
void PlayerController::UpgradeCannon() {
    gunUpgradeStartTime = th::Time::levelTime();
    // Level is floor(xp / 9) + 1, so stepping begins at level 17, which takes 144 experience. At
    // the cap a further upgrade leaves the gun as it is and just renews the timer.
    if (level > kLevelForGunSteps) {
        int next = std::min(static_cast<int>(gunType) + 1, gunUpgradeCap());
        gunType = static_cast<Gun>(next);
    } else {
        gunType = Gun::FastCannon;
    }
    playOtherSound(gunUpgradeSound);
    if (gunUpgradeEffect) {
        th::GameObject* effect = th::instantiate(gunUpgradeEffect, authoredPosition(*gunUpgradeEffect), th::Quat{});
        if (effect) {
            // The gun has to be chosen before this point, since the animation is told the new gun
            // and not the one it replaces.
            if (auto* anim = effect->getComponent<CannonUpgrade>()) anim->cannonUpgrade = gunType;
        }
    }
}

// The length follows the current gun: with gunUpgradeTime at 10 a MachineGun lasts 5 s. Stepping
// up to it therefore shortens the upgrade as well as restarting it.
float PlayerController::upgradeDuration() const {
    return gunType == Gun::MachineGun ? gunUpgradeTime / 2 : gunUpgradeTime;
}

// An upgrade begun at 20 that lasts 10 s gives (20 + 10 - 24) / 10 = 0.6 at time 24. The value has
// meaning only while an upgrade runs, because update() sets the start stamp to 0 afterwards.
float PlayerController::getGunUpgradeTime() const {
    float d = upgradeDuration();
    return (gunUpgradeStartTime + d - th::Time::levelTime()) / d;
}

// With a reload of 0.5 s and a shot at 10.0, the result is 0.4 at 10.2; at 10.6 the quotient is
// 1.2 and the result falls back to 0, meaning ready.
float PlayerController::reloadPerc(float lastShot) const {
    if (lastShot == 0) return 0;
    float p = (th::Time::levelTime() - lastShot) / gunTypeFireRates[static_cast<std::size_t>(gunType)];
    // A reload time of 0 makes the quotient infinite, or NaN at the very moment of the shot. Both
    // fail this test and give 0; written as p > 1 ? 0 : p, it would let NaN through.
    return p <= 1 ? p : 0;
}

float PlayerController::getRightGunFireReloadPerc() const { return reloadPerc(touchRightTime); }
float PlayerController::getLeftGunFireReloadPerc() const { return reloadPerc(touchLeftTime); }

void PlayerController::update() {
    // An upgrade ends straight in the default gun, not one step lower. The duration has to be read
    // before gunType changes, since it depends on the gun.
    if (gunType != Gun::Default && th::Time::levelTime() > gunUpgradeStartTime + upgradeDuration()) {
        playOtherSound(gunDowngradeSound);
        gunUpgradeStartTime = 0;
        gunType = Gun::Default;
    }
}

// --- tally ----------------------------------------------------------------------------

void PlayerController::addXP(float exp) {
    xp += exp;
    // 8.5 experience gives level 1, 9 gives level 2 and 20 gives level 3. Level is derived from xp
    // each time, so a large gain can skip levels.
    level = static_cast<float>(static_cast<int>(std::floor(xp / kXPPerLevel)) + 1);
}

// nearbyint follows the current floating-point rounding mode; halves go to even under the default
// mode, whereas std::round would turn 2.5 into 3.
int roundHalfToEven(float value) { return static_cast<int>(std::nearbyint(value)); }

void PlayerController::addScoreEffect(th::Vec3 pos, float points) {
    // The test looks at the points before rounding, so 0.4 points still make a pop-up, which shows
    // 0.
    if (points == 0 || !scoreEffect) return;
    th::GameObject* effect = th::instantiate(scoreEffect, pos, th::Quat{});
    if (!effect) return;
    if (auto* pop = effect->getComponent<PointsEffect>()) pop->score = roundHalfToEven(points);
}

void PlayerController::GameEnd(bool complete) {
    // Set before the early return, so a Tarnhold game or a lost one ends with the bare score and a
    // bonus of 0.
    final_score = score;
    bonus = 0;
    LevelSettings* settings = LevelSettings::instance().get();
    LevelType type = settings ? settings->levelType : LevelType::Corvane;
    if (type == LevelType::Tarnhold) return;
    if (complete && settings) {
        if (type == LevelType::Corvane) {
            // Finishing early pays: with a limit of 120 s and 90 s played, the bonus is (120 - 90
            // + 30) * 10 = 600.
            bonus = (settings->maxLevelTime - settings->levelTime + kBonusGraceSeconds) * kBonusPerSecond;
        } else {
            // Here the bonus grows with the average time per wave. 300 s played at wave 4, the
            // fifth, give (300 / 5 + 30) * 10 = 900; the + 1 is there because waves count from 0.
            bonus = (settings->levelTime / static_cast<float>(wave + 1) + kBonusGraceSeconds) * kBonusPerSecond;
        }
        final_score = score + bonus;
    }
    // A lost game is offered too, with its bare score. The cast drops the fraction, so 1234.9 is
    // offered as 1234.
    if (type == LevelType::Corvane) offerHighScore(settings ? settings->levelNum : 0, static_cast<int>(final_score));
    // This comes after the offer so that an open level menu loads scores which already take it
    // into account.
    if (auto* levels = dynamic_cast<MenuCorvane*>(Menu::GetCurrentMenu())) levels->LoadScores();
}

void PlayerController::offerHighScore(int levelNum, int finalScore) {
    if (HighScores* hs = HighScores::instance()) {
        hs->AddScore(levelNum, finalScore);
        return;
    }
    // No high-score keeper in the loaded scenes: one made for the call reads
    // and writes the same files.
    HighScores keeper;
    keeper.Load();
    keeper.AddScore(levelNum, finalScore);
}

// --- resets ----------------------------------------------------------------------------

void PlayerController::LevelReset() {
    // bonus and final_score are not cleared here, so the last game's result can still be read
    // after a reset.
    wave = 0;
    score = 0;
    xp = 0;
    level = 1;
    totalTaps = 0;
    totalHits = 0;
    // Queued taps hold world points of the old level and would otherwise be searched for in the
    // next one.
    user_touches.clear();
    touchLeftTime = 0;
    touchRightTime = 0;
    // Cover stamps belong to the level clock, which restarts with every
    // scene: one left from a long level would keep a half of the next level
    // closed to its own cannon.
    doubleFireLeftTime = 0;
    doubleFireRightTime = 0;
    // gunUpgradeStartTime may keep its old value: update() ignores it for the default gun, and
    // UpgradeCannon sets it anew.
    gunType = Gun::Default;
}

void PlayerController::Reset() { LevelReset(); }

void PlayerController::Destroy() {
    LevelReset();
    // Destroying comes last, since this component belongs to the object being destroyed.
    th::destroyImmediate(gameObject());
}

// --- hooks and media ---------------------------------------------------------------------

void PlayerController::start() {
    th::dontDestroyOnLoad(gameObject());
    // The sources are told apart only by their order on the object, so reordering them swaps the
    // sounds. A missing one stays null, and the play functions then do nothing.
    std::vector<th::SoundSource*> sources = gameObject()->getComponents<th::SoundSource>();
    audioRight = sources.size() > 0 ? sources[0] : nullptr;
    audioLeft = sources.size() > 1 ? sources[1] : nullptr;
    audioOther = sources.size() > 2 ? sources[2] : nullptr;
    if (th::SoundSource* s = audioRight.get()) s->clip = tapSound;
    if (th::SoundSource* s = audioLeft.get()) s->clip = tapSound;
    // The entry is emptied, not erased, because the length of the list caps the upgrades and the
    // other pictures are found by index.
    if (!gunTypeSprites.empty()) gunTypeSprites[0] = nullptr;
}

void PlayerController::playCannonSound(TapLocation location) {
    th::SoundSource* source = (location == TapLocation::Left ? audioLeft : audioRight).get();
    if (!source) return;
    source->pitch = th::EffectRandom::range(kCannonPitchLow, kCannonPitchHigh);
    source->play();
}

void PlayerController::playFailSound() {
    th::SoundSource* source = audioOther.get();
    if (!source) return;
    // Refused presses can follow each other quickly, so a fail sound that is still playing is left
    // to finish. Another clip on this shared source is cut off.
    if (source->isPlaying() && source->clip == tapFailSound) return;
    source->clip = tapFailSound;
    source->play();
}

void PlayerController::playOtherSound(const th::AudioClip* clip) {
    th::SoundSource* source = audioOther.get();
    if (!clip || !source) return;
    source->clip = clip;
    source->play();
}

PlayerController* levelPlayer() {
    if (GameManager* gm = GameManager::instance()) {
        if (PlayerController* p = gm->player.get()) return p;
    }
    return th::findObjectOfType<PlayerController>();
}

void PlayerStart::start() {
    // A player kept from an earlier level is found here, so a later scene with its own PlayerStart
    // does not create a second one.
    if (th::findObjectOfType<PlayerController>()) return;
    if (!playerPrefab) return;
    th::GameObject* copy = th::instantiate(playerPrefab, authoredPosition(*playerPrefab), th::Quat{});
    if (!copy) return;
    if (GameManager* gm = GameManager::instance()) gm->player = copy->getComponent<PlayerController>();
}
