// The calls game code makes into the platform's animation, sound, drawing,
// camera, physics, user-interface and screen-capture layers, gathered here
// so the game logic does not depend on how those layers name things: the
// one facade of the engine for the game's folders. Each call that works on
// an object looks for the component it needs on the object (or its
// descendants, as noted) and does nothing when there is none.
//
// Sections: animation, sound, sprites and text, camera, physics, user
// interface, screen capture.
#pragma once

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace th {
struct AudioClip;
struct Sprite;
}  // namespace th

namespace game_platform {

// --- animation (first animation controller on the object or its descendants) -----
void setAnimInt(th::GameObject& object, const char* name, int value);
void setAnimFloat(th::GameObject& object, const char* name, float value);
void setAnimBool(th::GameObject& object, const char* name, bool value);
/// Plays a state by name from its start.
void playAnimState(th::GameObject& object, const std::string& state);
/// The current state's name on the first layer; "" without a controller.
std::string currentAnimState(const th::GameObject& object);
/// Seconds one pass of `state` lasts when it is a one-shot that goes on to
/// `next` by itself (at its own and the controller's speed, with no speed
/// parameter); 0 when it is not, or without a controller.
float animOneShotLength(const th::GameObject& object, const std::string& state, const std::string& next);

// --- sound (first sound source on the object or its descendants) ------------------
bool soundPlaying(const th::GameObject& object);
void stopSound(th::GameObject& object);
/// Gives the source `clip` and `pitch` and plays it after `delay` seconds.
void playClip(th::GameObject& object, const th::AudioClip* clip, float pitch, float delay);

// --- particles --------------------------------------------------------------------
/// Starts every particle emitter on the object and its descendants.
void playParticles(th::GameObject& object);

// --- sprites and text -------------------------------------------------------------
/// Tints the first sprite drawer on the object or its descendants.
void tintFirstSprite(th::GameObject& object, th::Color color);
/// Adds a sprite drawer showing `sprite` in drawing order `order`.
void addSprite(th::GameObject& object, const th::Sprite* sprite, int order);
/// The colour of the object's own sprite drawer; white without one.
th::Color spriteColor(const th::GameObject& object);
void setSpriteColor(th::GameObject& object, th::Color color);
/// The world text on the object itself: its text and its colour.
bool hasWorldText(const th::GameObject& object);
void setWorldText(th::GameObject& object, const std::string& text);
void setWorldTextColor(th::GameObject& object, th::Color color);

/// An axis-aligned box (centre and half-size).
struct Bounds {
    th::Vec3 center;
    th::Vec3 extents;
    th::Vec3 min() const { return center - extents; }
    th::Vec3 max() const { return center + extents; }
    /// Grows the box to take in `other`.
    void encapsulate(const Bounds& other);
};
/// The world box of what the object itself draws; false when it draws nothing.
bool drawnBounds(const th::GameObject& object, Bounds& out);

// --- camera (the main camera) -------------------------------------------------------
bool hasMainCamera();
th::Vec3 cameraPosition();
/// Half the visible height of the main camera in world units (its
/// orthographicSize, or more where its minHalfWidth needs it).
float cameraHalfHeight();
/// Screen size in pixels.
th::Vec2 screenSize();
/// The main camera's conversion of a screen point (pixels, y up) to the
/// world, z 0; the point itself without a camera.
th::Vec3 screenToWorld(th::Vec2 screen);
th::Vec3 worldToViewport(th::Vec3 world);
th::Vec3 viewportToWorld(th::Vec3 viewport);

// --- physics ---------------------------------------------------------------------------
/// Collision layer of the obstacles on a defence map, and its mask.
inline constexpr int kObstacleLayer = 11;
inline constexpr int kObstacleMask = 1 << kObstacleLayer;  // 2048
/// Mask of the layers the queries see when no mask is given (all but 2,
/// "Ignore Raycast").
inline constexpr int kDefaultMask = ~(1 << 2);
/// A ray from `origin` along `direction` (need not be unit) of `length`
/// hits a collider on a layer of `mask`, other than the colliders of
/// `ignore` and its descendants. Colliders containing the origin count; a
/// length of 0 or a zero direction probes the origin.
bool rayHits(th::Vec2 origin, th::Vec2 direction, float length, int mask, const th::GameObject* ignore = nullptr);
/// A collider on a layer of `mask` contains `point`.
bool pointBlocked(th::Vec2 point, int mask);
/// Disables every 2D collider on the object and its descendants.
void disableColliders(th::GameObject& object);

/// One hit of a point query under a tap, in the order the query returned it.
struct TapHit {
    th::GameObject* object = nullptr;  // the collider's scene object
    bool attachedToBody = false;       // the collider belongs to a 2D rigid body
};
/// Every collider at a world point, in the physics query's order, with
/// whether it belongs to a rigid body.
std::vector<TapHit> collidersAtPoint(th::Vec3 point);
/// The scene objects of every body overlapping a circle.
std::vector<th::GameObject*> bodiesInCircle(th::Vec2 centre, float radius);

// --- user interface and screen capture --------------------------------------------------
/// The pointer (-1 the mouse, else a finger id of this frame's touches) is
/// over a user-interface element and the selected element is tagged `tag`.
bool pointerOverSelectedUi(const std::string& tag, int pointerId = -1);
/// Writes the screen to a PNG file (a relative name lands in the working folder).
void captureScreen(const std::string& file);

}  // namespace game_platform
