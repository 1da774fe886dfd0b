// 2D physics for game code: rigid bodies, colliders, queries and trigger
// reports. The physics world never moves objects: every body follows its
// object's transform (position, rotation about z, scale), and the game moves
// bodies by setting positions.
//
// Sections: layers and masks, components (RigidBody2D, Collider2D and its
// shapes), query results, queries (Physics2D).
//
// When colliders follow their objects. A collider joins the world when it
// becomes enabled on an active object; its shape and pose are read at the
// first query or step after that, so fields set right after addComponent
// count. From then on poses and shape fields are read again before every
// fixed step (after the components' fixedUpdate) and by
// Physics2D::syncTransforms(). Queries between steps see the poses of the
// last sync: an object moved in update() is found at its new place from the
// next fixed step on. Layers, isTrigger and the enabled flag are read live.
//
// What nothing sees. Disabled colliders, colliders on inactive objects and
// colliders of objects waiting to be destroyed at the end of the frame are
// seen by no query and no report. A destroyed or disabled collider leaves the
// world at once.
//
// Trigger reports, during every fixed step (so none while the time scale is
// 0): for each pair of overlapping colliders of which at least one is a
// trigger, every enabled component of both objects gets onTriggerStay2D with
// the other collider, once per step. When the overlap ends (apart, disabled,
// destroyed, object deactivated or marked for destruction) both sides get
// onTriggerExit2D once; for a disabled or destroyed collider this happens
// during the disable, before it returns. Two colliders of one rigid body (or
// of one object without a body) never report each other. All layers report
// with all layers. "Both objects" means each collider's own object, and also
// the object of the rigid body it belongs to when that is another one. Pairs
// are reported in order of the colliders' creation (the older collider of a
// pair first); exits of a step come before its stays.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Math.h"

namespace th {

namespace detail {
struct ColliderEntry2D;
class PhysicsWorld2D;
}  // namespace detail

// --- layers and masks -----------------------------------------------------------

/// A collider belongs to its object's layer (GameObject::layer(), 0 to 31).
/// A layer mask has bit n set for layer n: layer 11 alone is 1 << 11 = 2048.
constexpr std::uint32_t layerMaskOf(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }

inline constexpr int kIgnoreRaycastLayer = 2;
/// Every layer.
inline constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
/// What queries see when no mask is given: every layer except 2, "Ignore
/// Raycast".
inline constexpr std::uint32_t kDefaultQueryLayers = ~layerMaskOf(kIgnoreRaycastLayer);

// --- components -----------------------------------------------------------------

/// How a body takes part in the world. The physics never moves a body (no
/// gravity, no pushing): all three follow their object's transform. The type
/// is kept for data and for game code that asks.
enum class BodyType2D { Dynamic, Kinematic, Static };

/// Marks an object (and the colliders on it and its descendants that have no
/// nearer body) as one rigid body. Point queries tell which hits belong to a
/// body; colliders of one body never report each other. Counts while enabled.
class RigidBody2D : public Component {
public:
    BodyType2D bodyType = BodyType2D::Dynamic;  // = Dynamic // data name "bodyType"
};

/// A collider's outline in its object's local space, before the object's
/// scale: a circle (points[0] the centre) or a simple polygon (any winding).
struct ColliderShape2D {
    enum class Kind { Empty, Circle, Polygon };
    Kind kind = Kind::Empty;
    std::vector<Vec2> points;
    float radius = 0;
    bool operator==(const ColliderShape2D&) const = default;
};

/// Base of the collider shapes. Enable and disable it with setEnabled.
class Collider2D : public Component {
public:
    Vec2 offset{};           // = (0, 0) // shape centre in the object's local space, scaled with the object
    bool isTrigger = false;  // = false  // reports overlaps (onTriggerStay2D/Exit2D) to both sides

    Collider2D();
    ~Collider2D() override;

    /// The nearest enabled RigidBody2D on this object or a parent, or nullptr
    /// (a static collider).
    RigidBody2D* attachedRigidBody() const;
    /// True if `point` (world) lies inside or on the edge of this collider as
    /// of the last sync; false while the collider is disabled.
    bool overlapPoint(Vec2 point) const;
    /// The outline in local space, before scale (fills `out`).
    virtual void localShape(ColliderShape2D& out) const = 0;
    /// Increases with every collider made; the order of query results.
    std::uint64_t creationIndex() const { return creationIndex_; }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class detail::PhysicsWorld2D;
    std::uint64_t creationIndex_;
    detail::ColliderEntry2D* entry_ = nullptr;  // set while in the physics world
    // attachedRigidBody's last answer, valid while structureVersion() equals
    // bodyVersion_: the walk up the parents is the costliest part of a
    // trigger report, and the answer changes only with the hierarchy.
    mutable RigidBody2D* body_ = nullptr;
    mutable std::uint64_t bodyVersion_ = 0;
};

/// A rectangle centred on `offset`, turned and scaled with its object.
class BoxCollider2D : public Collider2D {
public:
    Vec2 size{1, 1};  // = (1, 1) // full width and height, local units; 0 or less in either: an empty shape
    void localShape(ColliderShape2D& out) const override;
};

/// A circle centred on `offset`; its radius is scaled by the larger of the
/// object's x and y scale.
class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;  // = 0.5 // local units; 0 or less: an empty shape
    void localShape(ColliderShape2D& out) const override;
};

/// A simple polygon (convex or not, any winding, any number of corners),
/// each point shifted by `offset`. Fewer than 3 distinct points make an empty
/// shape; a self-crossing outline falls back to its convex hull, with a
/// logged warning.
class PolygonCollider2D : public Collider2D {
public:
    std::vector<Vec2> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};  // = unit square
    void localShape(ColliderShape2D& out) const override;
};

// --- query results ------------------------------------------------------------------

/// A collider found by a point or circle query. The pointers stay valid until
/// an object is destroyed; hold a Ref to keep one longer.
struct ColliderHit2D {
    Collider2D* collider = nullptr;
    RigidBody2D* rigidBody = nullptr;  // the body the collider belongs to, or nullptr
    bool attachedToRigidBody = false;  // rigidBody != nullptr
};

/// A collider crossed by a ray. Empty (false) when nothing was hit.
struct RaycastHit2D {
    Collider2D* collider = nullptr;
    RigidBody2D* rigidBody = nullptr;
    Vec2 point;          // where the ray enters the collider (the origin when it starts inside)
    Vec2 normal;         // surface normal there; minus the direction when the ray starts inside
    float distance = 0;  // from the origin to `point`
    float fraction = 0;  // distance / ray length (0 for zero-length probes)
    explicit operator bool() const { return collider != nullptr; }
};

// --- queries ------------------------------------------------------------------------

/// Queries of the physics world of the current engine. Without an engine they
/// find nothing. Each takes a layer mask (default kDefaultQueryLayers) and
/// reports triggers as well as solid colliders.
class Physics2D {
public:
    /// Rays are cut to this length (world units).
    static constexpr float kMaxRayDistance = 100000.0f;

    /// Every collider containing `point` (edges included), in creation order.
    static std::vector<ColliderHit2D> overlapPointAll(Vec2 point, std::uint32_t layerMask = kDefaultQueryLayers);
    /// The first collider overlapPointAll would list, or nullptr.
    static Collider2D* overlapPoint(Vec2 point, std::uint32_t layerMask = kDefaultQueryLayers);

    /// Every collider touching the circle (edges included), in creation order.
    /// A radius of 0 is a point query; a negative or non-finite one finds nothing.
    static std::vector<ColliderHit2D> overlapCircleAll(Vec2 center, float radius,
                                                       std::uint32_t layerMask = kDefaultQueryLayers);

    /// Every collider the ray from `origin` along `direction` (need not be unit
    /// length) crosses within `distance`, nearest first, ties in creation
    /// order. A collider that contains the origin is reported at distance 0,
    /// so a ray with zero direction or zero distance is a probe that reports
    /// the colliders containing `origin`. A negative distance counts as 0.
    static std::vector<RaycastHit2D> raycastAll(Vec2 origin, Vec2 direction,
                                                float distance = std::numeric_limits<float>::infinity(),
                                                std::uint32_t layerMask = kDefaultQueryLayers);
    /// The first hit raycastAll would list, or an empty hit.
    static RaycastHit2D raycast(Vec2 origin, Vec2 direction, float distance = std::numeric_limits<float>::infinity(),
                                std::uint32_t layerMask = kDefaultQueryLayers);

    /// Reads every collider's pose and shape now instead of at the next step.
    static void syncTransforms();

    /// One line per collider in the world (object, type, layer, trigger, body,
    /// world bounds), for debugging.
    static std::string describeColliders();
};

}  // namespace th

TH_ENUM_NAMES(th::BodyType2D, "Dynamic", "Kinematic", "Static");
