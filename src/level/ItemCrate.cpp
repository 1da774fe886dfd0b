/*
 * Runs a crate from its drop to its removal, and a separate visual effect in which two cannon
 * pictures swell and fly to the bottom corners of the screen. A crate first settles its type,
 * which decides its picture, points and lifetime. Clicks, damage and health changes stamp
 * killedTime when no hitpoints are left; the frame update sees that stamp, breaks the crate after
 * a delay, spreads the explosion and removes the object. Level-time stamps carry the state, and 0
 * in killedTime, explodeStartTime or fadeStartTime means that step has not begun.
 */
#include "level/ItemCrate.h"

#include <cmath>

#include "game/FrameRate.h"
#include "game/GamePlatform.h"
#include "game/Messages.h"
#include "level/GameManager.h"
#include "level/PlayerController.h"
#include "pirates/NPCBugger.h"
#include "platform/anim/ParticleEmitter.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/draw/SpriteRenderer.h"
#include "platform/physics/Physics2D.h"

// An atLeast or unit call qualifies the field named just before it, so a new field must not be
// slipped in between.
TH_COMPONENT(ItemCrate) {
    type.base<Droppable>()
        .field("crateType", &ItemCrate::crateType)
        .field("crateTypesSprites", &ItemCrate::crateTypesSprites)
        .field("startTime", &ItemCrate::startTime)
        .field("maxLifeTime", &ItemCrate::maxLifeTime)
        .atLeast(0)
        .unit("s")
        .field("dirChangeWait", &ItemCrate::dirChangeWait)
        .field("dirChangeWaitTime", &ItemCrate::dirChangeWaitTime)
        .atLeast(0)
        .unit("s")
        .field("dirChangeTime", &ItemCrate::dirChangeTime)
        .field("targetPos", &ItemCrate::targetPos)
        .field("hitTime", &ItemCrate::hitTime)
        .field("hitWait", &ItemCrate::hitWait)
        .atLeast(0)
        .unit("s")
        .field("fadeStartTime", &ItemCrate::fadeStartTime)
        .field("fadeTime", &ItemCrate::fadeTime)
        .atLeast(0)
        .unit("s")
        .field("explodeDuration", &ItemCrate::explodeDuration)
        .atLeast(0)
        .unit("s")
        .field("explodeStartTime", &ItemCrate::explodeStartTime)
        .field("breakClip", &ItemCrate::breakClip)
        .field("breakParticles", &ItemCrate::breakParticles)
        .field("explodeClip", &ItemCrate::explodeClip)
        .field("explodeParticles", &ItemCrate::explodeParticles)
        .field("explosionRadius", &ItemCrate::explosionRadius)
        .atLeast(0)
        .unit("world units")
        .field("hitpoints", &ItemCrate::hitpoints)
        .field("killed", &ItemCrate::killed)
        .field("killedTime", &ItemCrate::killedTime)
        .field("killWaitTime", &ItemCrate::killWaitTime)
        .atLeast(0)
        .unit("s")
        .field("gibbs_model", &ItemCrate::gibbs_model)
        .field("removeGibAfter", &ItemCrate::removeGibAfter)
        .atLeast(0)
        .unit("s")
        .method(msg::MouseClick, &ItemCrate::MouseClick)
        .method("SetHealth", &ItemCrate::SetHealth);
}

TH_COMPONENT(CannonUpgrade) {
    type.field("cannonUpgrade", &CannonUpgrade::cannonUpgrade)
        .field("gunTypeSprites", &CannonUpgrade::gunTypeSprites)
        .field("effectStartTime", &CannonUpgrade::effectStartTime)
        .field("effectDuration", &CannonUpgrade::effectDuration)
        .field("startPos", &CannonUpgrade::startPos)
        .field("leftCannon", &CannonUpgrade::leftCannon)
        .field("rightCannon", &CannonUpgrade::rightCannon);
}

namespace {

constexpr float kPointsPerCrateType = 5;  // a crate's points: its type's number times this
constexpr float kWanderReach = 0.5f;      // a floating crate picks its next point this far around it at most, per axis
constexpr float kDriftPerFrame = 0.005f;  // share of the way to that point a crate floats in a frame of 1/60 s
constexpr float kBobDegrees = 0.25f;      // turn added in a frame of 1/60 s at the height of the bob
constexpr float kBobRate = 4;             // radians per second of the bob

// Crates a pirate may drop grow with its level: below each level the first
// `types` crate types only; from the last level on, every type.
struct CrateTypesBelow {
    float level;
    int types;
};
// The first row whose level is above the dropper's wins, so the rows must stay in ascending order
// of level.
constexpr CrateTypesBelow kCrateTypesByLevel[] = {{6, 2}, {12, 3}, {22, 4}};

}  // namespace

// Type number 3 is worth 15 points and type number 0 nothing. Random is no real type and also pays
// 0.
float ItemCrate::cratePoints(CrateType type) {
    return type == CrateType::Random ? 0.0f : kPointsPerCrateType * static_cast<float>(type);
}

CrateType ItemCrate::rollCrateType(float dropperLevel, int typeCount) {
    // Level 5 rolls among 2 types, level 6 among 3 (6 is not below 6), and level 22 or more among
    // typeCount. The table's bounds are not cut down to typeCount, so start checks the index again
    // before it takes a picture.
    int bound = typeCount;
    for (const auto& step : kCrateTypesByLevel) {
        if (dropperLevel < step.level) {
            bound = step.types;
            break;
        }
    }
    // A picture list longer than the real types must not roll Random or beyond.
    int roll = th::Random::below(bound);
    return static_cast<CrateType>(roll < static_cast<int>(CrateType::Random) ? roll : 0);
}

void ItemCrate::start() {
    audioSource = getComponent<th::SoundSource>();
    if (crateType == CrateType::Random) {
        // Crates come from pirates; one made without a dropper rolls as the weakest.
        auto* bugger = dynamic_cast<NPCBugger*>(dropper.get());
        crateType = rollCrateType(bugger ? bugger->level : 0.0f, static_cast<int>(crateTypesSprites.size()));
    }
    // A type without a picture keeps the sprite the object already has.
    auto index = static_cast<std::size_t>(crateType);
    if (index < crateTypesSprites.size() && crateTypesSprites[index]) {
        if (auto* r = gameObject()->getComponentInChildren<th::SpriteRenderer>(true))
            r->sprite = crateTypesSprites[index];
    }
    startTime = th::Time::levelTime();
    // The higher the type's number, the sooner the crate goes: type 3 lives 3 seconds less than
    // type 0. This has to follow the roll above, which may have replaced Random.
    maxLifeTime -= static_cast<float>(crateType);
}

void ItemCrate::update() {
    if (!game::playing()) return;
    const float t = th::Time::levelTime();
    th::Transform& tr = transform();

    // A killedTime of 0 means the crate is still whole. Once it is stamped the crate stops
    // drifting and rocking.
    if (killedTime == 0) {
        // Both motions were tuned per frame at 60 a second; they follow the
        // frame's length so that a faster screen drifts and rocks no faster.
        const float dt = th::Time::frameStep();
        // In a 1/60 s frame a crate 0.4 units from its target moves 0.002, so it slows down as it
        // gets closer.
        const float share = game_time::approachShare(kDriftPerFrame, dt);
        th::Vec3 p = tr.position();
        p.x += (targetPos.x - p.x) * share;
        p.y += (targetPos.y - p.y) * share;
        tr.setPosition(p);
        th::Vec3 e = tr.localEulerAngles();
        // The sine is added to the current angle, not set as the angle. At 60 frames a second the
        // sum leans the crate to about 7.5 degrees on one side and back again, every 1.57 seconds.
        e.z += kBobDegrees * std::sin(kBobRate * (t - startTime)) * game_time::tunedFrames(dt);
        tr.setLocalEulerAngles(e);
    } else {
        // explodeStartTime is set by onKilled further down, so the blast takes its first step on a
        // later frame than the break.
        if (explodeStartTime != 0 && t < explodeStartTime + explodeDuration) explosionStep(t);
        if (!killed && t > killedTime + killWaitTime) {
            if (th::SoundSource* s = audioSource.get()) s->stop();
            playClip(breakClip, -1);
            onKilled();
        }
        if (killed && !soundPlaying() && t > killedTime + removeGibAfter) {
            // True means this object is already destroyed, so update has to leave at once. False
            // means a sound still holds it, and a later frame tries again.
            if (Remove()) return;
        }
    }
    // Kept last because Disappear may destroy the crate. It also runs for a broken crate, whose
    // fade time then counts from the break.
    if (t - startTime > maxLifeTime) Disappear();
}

void ItemCrate::fixedUpdate() {
    // The next drift point is drawn on the fixed clock: drawn at frame
    // times, its draws would fall between the game's other draws in an order
    // that follows the frame rate, and the same seed would play a different
    // game on a faster screen.
    if (!game::playing() || killedTime != 0) return;
    const float t = th::Time::levelTime();
    if (!(t > dirChangeTime + dirChangeWait)) return;
    // The wait varies between half and all of dirChangeWaitTime: a setting of 4 gives 2 to 4
    // seconds.
    dirChangeWait = th::Random::range(dirChangeWaitTime / 2, dirChangeWaitTime);
    dirChangeTime = t;
    const th::Vec3 p = transform().position();
    // The new point lies around where the crate is now, not where it was dropped, so it can wander
    // away step by step.
    targetPos = {p.x + th::Random::range(-kWanderReach, kWanderReach),
                 p.y + th::Random::range(-kWanderReach, kWanderReach)};
}

void ItemCrate::MouseClick() {
    const float t = th::Time::levelTime();
    // Clicks closer together than hitWait are ignored, and so are clicks on a crate with no
    // hitpoints left, which keeps the points from being paid twice.
    if (!(hitpoints > 0) || !(t > hitTime + hitWait)) return;
    hitTime = t;
    // A click takes 10 and stops at exactly 0, which the next test relies on: 25 hitpoints go to
    // 15, 5, then 0 on the third click.
    hitpoints = std::max(hitpoints - 10, 0.0f);
    if (hitpoints != 0) return;
    // Only the stamp is set here; update calls onKilled once killWaitTime has passed. The points
    // are paid right away.
    killedTime = t;
    float points = cratePoints(crateType);
    if (PlayerController* player = levelPlayer()) {
        player->addScore(points);
        player->addScoreEffect(transform().position(), points);
    }
}

// Damage falls with distance and ignores its type: force 3 at distance 2 takes 15 hitpoints.
// Unlike the last click, this pays no points.
void ItemCrate::ApplyDamage(DamageType, float force, float distance) {
    hitpoints = std::max(hitpoints - 10 * force / distance, 0.0f);
    if (hitpoints == 0) killedTime = th::Time::levelTime();
}

// Zero or less starts the break as a last click would, but without points.
void ItemCrate::SetHealth(float new_health) {
    hitpoints = new_health;
    if (hitpoints <= 0) killedTime = th::Time::levelTime();
}

void ItemCrate::onKilled() {
    if (killed) return;
    const float t = th::Time::levelTime();
    th::Transform& tr = transform();
    if (gibbs_model) th::instantiate(gibbs_model, tr.position(), tr.rotation());
    if (crateType == CrateType::Explosive) {
        // The pitch is drawn from EffectRandom, not from the Random that rolls crate types and
        // drift points.
        playClip(explodeClip, th::EffectRandom::range(0.95f, 1.15f));
        spawnParticles(explodeParticles);
        explodeStartTime = t;
    } else {
        playClip(breakClip, th::EffectRandom::range(0.95f, 1.15f));
        spawnParticles(breakParticles);
    }
    // A crate already fading from age keeps its fade and gives no cannon upgrade; only one broken
    // before that is hidden here.
    if (fadeStartTime == 0) {
        fadeStartTime = t;
        // The object is hidden, not destroyed, because update still has to spread the explosion
        // and wait for the sound to end.
        setVisibleAndSolid(false);
        if (crateType == CrateType::Cannon) {
            if (PlayerController* player = levelPlayer()) player->UpgradeCannon();
        }
    }
    killed = true;
}

void ItemCrate::explosionStep(float t) {
    // The circle grows evenly: with radius 2 and duration 0.5, it reaches 1 after 0.25 s. The
    // caller's time window guarantees a duration above 0 here.
    float radius = explosionRadius * th::clamp01((t - explodeStartTime) / explodeDuration);
    th::Vec3 centre = transform().position();
    for (th::GameObject* body : game_platform::bodiesInCircle(centre.xy(), radius)) {
        if (!body) continue;
        // A pirate that stays inside the growing circle is hit again on each frame of the blast.
        if (auto* pirate = body->getComponent<NPCBugger>()) pirate->ApplyDamage(DamageType::Hit, 100, 1);
    }
}

// The first call only stamps the start of the fade. With a fadeTime of 2, alpha is 0.75 half a
// second later. Returns true once the crate has been destroyed.
bool ItemCrate::Disappear() {
    const float t = th::Time::levelTime();
    if (fadeStartTime == 0) {
        fadeStartTime = t;
        return false;
    }
    setAlpha(1 - th::clamp01((t - fadeStartTime) / fadeTime));
    if (t > fadeStartTime + fadeTime) return Remove();
    return false;
}

bool ItemCrate::Remove() {
    // Colliders go off even when the sound delays the rest, so a crate waiting to be removed is no
    // longer solid.
    setCollidersEnabled(false);
    if (soundPlaying()) return false;
    for (auto& effect : particleObjects) {
        if (effect) th::destroyImmediate(effect.get());
    }
    particleObjects.clear();
    // Destroys this component along with its object, so nothing after it may touch a member; the
    // true result passes that on to the callers.
    th::destroyImmediate(gameObject());
    return true;
}

void ItemCrate::spawnParticles(const std::vector<const th::Template*>& templates) {
    th::Transform& tr = transform();
    for (const th::Template* t : templates) {
        if (!t) continue;
        th::GameObject* effect = th::instantiate(t, tr.position(), tr.rotation());
        if (!effect) continue;
        startParticles(*effect);
        // Remembered so that Remove can destroy the effects together with the crate.
        particleObjects.emplace_back(effect);
    }
}

// --- media and physics call sites ---------------------------------------------------

void ItemCrate::setVisibleAndSolid(bool on) {
    setCollidersEnabled(on);
    for (th::Renderer* r : gameObject()->getComponentsInChildren<th::Renderer>(true)) r->setEnabled(on);
}

void ItemCrate::setCollidersEnabled(bool on) {
    for (th::Collider2D* c : gameObject()->getComponentsInChildren<th::Collider2D>(true)) c->setEnabled(on);
}

void ItemCrate::setAlpha(float alpha) {
    if (auto* r = gameObject()->getComponentInChildren<th::SpriteRenderer>(true)) r->color.a = alpha;
}

// Without a sound source the answer is false, so a silent crate is never kept waiting for removal.
bool ItemCrate::soundPlaying() const {
    const th::SoundSource* s = audioSource.get();
    return s && s->isPlaying();
}

void ItemCrate::playClip(const th::AudioClip* clip, float pitch) {
    th::SoundSource* s = audioSource.get();
    if (!clip || !s) return;
    s->clip = clip;
    // A pitch of 0 or less, such as the -1 update passes, leaves the source's pitch as it was.
    if (pitch > 0) s->pitch = pitch;
    s->play();
}

void ItemCrate::startParticles(th::GameObject& effect) {
    for (th::ParticleEmitter* e : effect.getComponentsInChildren<th::ParticleEmitter>(true)) e->play();
}

// --- CannonUpgrade --------------------------------------------------------------------

void CannonUpgrade::start() {
    th::Transform& tr = transform();
    if (th::Transform* l = tr.find("Left")) leftCannon = &l->gameObject();
    if (th::Transform* r = tr.find("Right")) rightCannon = &r->gameObject();
    auto gun = static_cast<std::size_t>(cannonUpgrade);
    // A gun number beyond the list gives a null picture, which replaces the sprite on both
    // cannons.
    const th::Sprite* picture = gun < gunTypeSprites.size() ? gunTypeSprites[gun] : nullptr;
    for (th::GameObject* cannon : {leftCannon.get(), rightCannon.get()}) {
        if (!cannon) continue;
        if (auto* r = cannon->getComponentInChildren<th::SpriteRenderer>(true)) r->sprite = picture;
    }
    effectStartTime = th::Time::levelTime();
    startPos = tr.position().xy();
}

void CannonUpgrade::update() {
    const float t = th::Time::levelTime();
    const float p = (t - effectStartTime) / effectDuration;
    // The scale rises from 0 to full size at p of about 0.52, then shrinks to about 0.14 at the
    // end.
    const float s = std::sin(3 * p);
    for (auto* cannon : {leftCannon.get(), rightCannon.get()}) {
        if (cannon) cannon->transform().setLocalScale({s, s, 0});
    }
    if (p >= 0.5f) {
        // The flight takes the second half of the effect: with a duration of 2, the cannons leave
        // at 1 s and are halfway at 1.5 s.
        float q = th::clamp01((t - (effectStartTime + effectDuration / 2)) / (effectDuration / 2));
        th::Vec2 size = game_platform::screenSize();
        th::Vec3 from{startPos.x, startPos.y, 0};
        // The corners are worked out anew each frame, so the flight still ends in them if the view
        // or the screen size changes.
        th::Vec3 bottomLeft = game_platform::screenToWorld({0, 0});
        th::Vec3 bottomRight = game_platform::screenToWorld({size.x, 0});
        bottomLeft.z = bottomRight.z = 0;
        if (auto* l = leftCannon.get()) l->transform().setPosition(th::lerp(from, bottomLeft, q));
        if (auto* r = rightCannon.get()) r->transform().setPosition(th::lerp(from, bottomRight, q));
    }
    // Kept last, since it destroys this component too.
    if (t - effectStartTime > effectDuration) th::destroyImmediate(gameObject());
}
