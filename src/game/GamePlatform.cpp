/*
 * Gives game code plain functions for animation, sound, particles, sprites, text, camera, physics
 * and screen capture, so it can work with a GameObject without handling the engine's component
 * types. Most functions find a component or the main camera, then read it or change it. When that
 * lookup finds nothing, setters do nothing and getters return a neutral value such as an empty
 * string, 0, white or the input itself. No state is kept here between calls. Callers that must
 * tell a neutral value from a real one need a separate query, such as hasMainCamera or
 * hasWorldText.
 */
#include "game/GamePlatform.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/anim/AnimationSet.h"
#include "platform/anim/Animator.h"
#include "platform/anim/ParticleEmitter.h"
#include "platform/draw/Camera.h"
#include "platform/draw/Screen.h"
#include "platform/draw/ScreenCapture.h"
#include "platform/draw/SpriteRenderer.h"
#include "platform/draw/WorldText.h"
#include "platform/physics/Physics2D.h"
#include "platform/sound/SoundSource.h"
#include "platform/ui/EventSystem.h"

namespace game_platform {

// --- animation -----------------------------------------------------------------------

namespace {

// Shared lookup for the animation functions. It may return null, which each of them checks, and
// the animator can sit on a child of the object.
th::Animator* animatorOf(const th::GameObject& object) { return object.getComponentInChildren<th::Animator>(true); }

}  // namespace

void setAnimInt(th::GameObject& object, const char* name, int value) {
    if (th::Animator* a = animatorOf(object)) a->setInteger(name, value);
}

void setAnimFloat(th::GameObject& object, const char* name, float value) {
    if (th::Animator* a = animatorOf(object)) a->setFloat(name, value);
}

void setAnimBool(th::GameObject& object, const char* name, bool value) {
    if (th::Animator* a = animatorOf(object)) a->setBool(name, value);
}

void playAnimState(th::GameObject& object, const std::string& state) {
    if (th::Animator* a = animatorOf(object)) a->play(state, -1, 0);
}

std::string currentAnimState(const th::GameObject& object) {
    const th::Animator* a = animatorOf(object);
    return a ? a->currentStateName() : std::string();
}

// Gives the seconds a state takes to play through once before moving on to next, or 0 when no
// fixed length can be given. A state of length 1.2 with speed 2 on an animator at speed 1.5 runs
// at rate 3 and gives 0.4.
float animOneShotLength(const th::GameObject& object, const std::string& state, const std::string& next) {
    const th::Animator* a = animatorOf(object);
    const th::AnimationSet* set = a ? a->controller : nullptr;
    const int i = set ? set->stateIndex(state) : -1;
    if (i < 0) return 0;
    const th::AnimState& s = set->states[static_cast<std::size_t>(i)];
    const float rate = s.speed * a->speed;
    // A looping state, one that leads elsewhere, or one with a speed parameter, which the rate
    // above leaves out, has no length to report. Writing the test as !(rate > 0) also turns away
    // NaN, and it guards the division below.
    if (s.loop || s.next != next || !s.speedParameter.empty() || !(rate > 0)) return 0;
    return s.length() / rate;
}

// --- sound -----------------------------------------------------------------------------

bool soundPlaying(const th::GameObject& object) {
    const th::SoundSource* source = object.getComponentInChildren<th::SoundSource>(true);
    return source && source->isPlaying();
}

void stopSound(th::GameObject& object) {
    if (auto* source = object.getComponentInChildren<th::SoundSource>(true)) source->stop();
}

void playClip(th::GameObject& object, const th::AudioClip* clip, float pitch, float delay) {
    auto* source = object.getComponentInChildren<th::SoundSource>(true);
    // A null clip returns before anything is touched, so whatever the source was playing goes on.
    if (!source || !clip) return;
    // Clip and pitch are set before playback starts and stay on the source afterwards, so every
    // call passes its own pitch.
    source->clip = clip;
    source->pitch = pitch;
    if (delay > 0) {
        source->playDelayed(delay);
    } else {
        source->play();
    }
}

// --- particles ----------------------------------------------------------------------------

void playParticles(th::GameObject& object) {
    for (th::ParticleEmitter* e : object.getComponentsInChildren<th::ParticleEmitter>()) e->play();
}

// --- sprites and text ------------------------------------------------------------------------

void tintFirstSprite(th::GameObject& object, th::Color color) {
    // Searches the children as well, unlike spriteColor and setSpriteColor, which look only at the
    // object itself. On an object whose sprite is on a child, those two find nothing while this
    // one still tints.
    if (auto* sprite = object.getComponentInChildren<th::SpriteRenderer>(true)) sprite->color = color;
}

// Adds a new renderer on each call and doesn't look for an existing one.
void addSprite(th::GameObject& object, const th::Sprite* sprite, int order) {
    auto* drawer = object.addComponent<th::SpriteRenderer>();
    drawer->sprite = sprite;
    drawer->sortingOrder = order;
}

th::Color spriteColor(const th::GameObject& object) {
    const auto* sprite = object.getComponent<th::SpriteRenderer>();
    return sprite ? sprite->color : th::Color::white();
}

void setSpriteColor(th::GameObject& object, th::Color color) {
    if (auto* sprite = object.getComponent<th::SpriteRenderer>()) sprite->color = color;
}

bool hasWorldText(const th::GameObject& object) { return object.getComponent<th::WorldText>() != nullptr; }

void setWorldText(th::GameObject& object, const std::string& text) {
    if (auto* t = object.getComponent<th::WorldText>()) t->text = text;
}

void setWorldTextColor(th::GameObject& object, th::Color color) {
    if (auto* t = object.getComponent<th::WorldText>()) t->color = color;
}

// Grows this box to cover both. Along one axis, -1..1 joined with 0..5 becomes -1..5, stored as
// centre 2 and extent 3. Both corners are worked out before either field is written, so the old
// box is fully read first.
void Bounds::encapsulate(const Bounds& other) {
    const th::Vec3 lo{std::min(min().x, other.min().x), std::min(min().y, other.min().y),
                      std::min(min().z, other.min().z)};
    const th::Vec3 hi{std::max(max().x, other.max().x), std::max(max().y, other.max().y),
                      std::max(max().z, other.max().z)};
    center = (lo + hi) * 0.5f;
    extents = (hi - lo) * 0.5f;
}

// Computes the world-space box around the object's own sprite. On false, out is left untouched, so
// the caller must check the result before using it.
bool drawnBounds(const th::GameObject& object, Bounds& out) {
    const auto* drawer = object.getComponent<th::SpriteRenderer>();
    if (!drawer || !drawer->sprite || !drawer->isVisible()) return false;
    const th::Sprite& sprite = *drawer->sprite;
    const th::Vec2 size = sprite.worldSize();
    // The pivot is a fraction of the size, and the edges are measured from it: a width of 4 with
    // pivot 0.25 runs from -1 to 3.
    float x0 = -sprite.pivot.x * size.x, x1 = (1 - sprite.pivot.x) * size.x;
    float y0 = -sprite.pivot.y * size.y, y1 = (1 - sprite.pivot.y) * size.y;
    // A flip mirrors the picture about the object's origin.
    if (drawer->flipX) x0 = -std::exchange(x1, -x0);
    // Mirroring negates the two edges and swaps them, so the lower one stays first: -1..3 becomes
    // -3..1. exchange hands back the old upper edge while storing the negated lower one, which
    // saves a temporary.
    if (drawer->flipY) y0 = -std::exchange(y1, -y0);
    const th::Transform& t = object.transform();
    // All four corners are transformed because the object may be rotated. With a square turned by
    // 45 degrees, two opposite corners can line up and would give a box with no width.
    const std::array<th::Vec3, 4> corners{t.transformPoint({x0, y0, 0}), t.transformPoint({x1, y0, 0}),
                                          t.transformPoint({x0, y1, 0}), t.transformPoint({x1, y1, 0})};
    // Starting from a real corner rather than from zero keeps the world origin out of the box.
    th::Vec3 lo = corners[0], hi = corners[0];
    for (const th::Vec3& c : corners) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
    }
    out = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
    return true;
}

// --- camera ------------------------------------------------------------------------------------

bool hasMainCamera() { return th::Camera::main() != nullptr; }

th::Vec3 cameraPosition() {
    const th::Camera* cam = th::Camera::main();
    return cam ? cam->transform().position() : th::Vec3{};
}

float cameraHalfHeight() {
    const th::Camera* cam = th::Camera::main();
    return cam ? cam->halfHeight() : 0.0f;
}

th::Vec2 screenSize() { return {static_cast<float>(th::Screen::width()), static_cast<float>(th::Screen::height())}; }

// Returns a point on the z = 0 plane, whatever depth the camera's conversion gives. Without a
// camera the pixel coordinates come back unchanged as x and y.
th::Vec3 screenToWorld(th::Vec2 screen) {
    const th::Camera* cam = th::Camera::main();
    if (!cam) return {screen.x, screen.y, 0};
    th::Vec3 w = cam->screenToWorldPoint({screen.x, screen.y, 0});
    return {w.x, w.y, 0};
}

th::Vec3 worldToViewport(th::Vec3 world) {
    const th::Camera* cam = th::Camera::main();
    return cam ? cam->worldToViewportPoint(world) : world;
}

th::Vec3 viewportToWorld(th::Vec3 viewport) {
    const th::Camera* cam = th::Camera::main();
    return cam ? cam->viewportToWorldPoint(viewport) : viewport;
}

// --- physics ----------------------------------------------------------------------------------------

namespace {

// Walks up the parent chain, so the owner itself and anything below it at any depth count as
// belonging to it. A null object belongs to nothing.
bool belongsTo(const th::GameObject* object, const th::GameObject* owner) {
    for (const th::GameObject* o = object; o; o = o->parent()) {
        if (o == owner) return true;
    }
    return false;
}

}  // namespace

bool rayHits(th::Vec2 origin, th::Vec2 direction, float length, int mask, const th::GameObject* ignore) {
    // Every hit along the ray is fetched, not just the nearest, because the nearest may belong to
    // the ignored object and hide another one behind it. With a null ignore, any hit counts.
    const auto hits = th::Physics2D::raycastAll(origin, direction, length, static_cast<std::uint32_t>(mask));
    return std::any_of(hits.begin(), hits.end(), [ignore](const th::RaycastHit2D& hit) {
        return !ignore || !belongsTo(hit.collider->gameObject(), ignore);
    });
}

bool pointBlocked(th::Vec2 point, int mask) {
    return th::Physics2D::overlapPoint(point, static_cast<std::uint32_t>(mask)) != nullptr;
}

void disableColliders(th::GameObject& object) {
    for (th::Collider2D* c : object.getComponentsInChildren<th::Collider2D>(true)) c->setEnabled(false);
}

// Lists one entry per collider hit and removes no duplicates, so a body with two colliders under
// the point can appear twice.
std::vector<TapHit> collidersAtPoint(th::Vec3 point) {
    std::vector<TapHit> out;
    for (const th::ColliderHit2D& hit : th::Physics2D::overlapPointAll(point.xy())) {
        if (!hit.collider) continue;
        // A collider on a child of a body counts as the body's: the shot goes
        // to the object that carries the body (the pirate or the crate).
        th::GameObject* object = hit.rigidBody ? hit.rigidBody->gameObject() : hit.collider->gameObject();
        out.push_back({object, hit.attachedToRigidBody});
    }
    return out;
}

std::vector<th::GameObject*> bodiesInCircle(th::Vec2 centre, float radius) {
    std::vector<th::GameObject*> out;
    for (const th::ColliderHit2D& hit : th::Physics2D::overlapCircleAll(centre, radius)) {
        if (!hit.collider) continue;
        // Resolves to the body's object as collidersAtPoint does, again without removing
        // duplicates: a caller that deals damage per entry would hit a body twice if two of its
        // colliders were in the circle.
        out.push_back(hit.rigidBody ? hit.rigidBody->gameObject() : hit.collider->gameObject());
    }
    return out;
}

// --- user interface and screen capture ------------------------------------------------------

bool pointerOverSelectedUi(const std::string& tag, int pointerId) {
    if (!th::EventSystem::isPointerOverGameObject(pointerId)) return false;
    th::GameObject* selected = th::EventSystem::currentSelectedGameObject();
    return selected && selected->tag == tag;
}

void captureScreen(const std::string& file) { th::ScreenCapture::captureScreenshot(file); }

}  // namespace game_platform
