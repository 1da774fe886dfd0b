// Inside the 2D physics: the engine system that owns the Box2D world, and the
// geometry that turns collider outlines into Box2D's convex pieces. Only
// src/platform/physics includes this header.
//
// How the Box2D world is used: every collider in the world is one static
// b2Body placed at its object's pose, with one fixture per convex piece of
// its outline. Nothing is simulated (the game moves everything by setting
// positions), so Box2D serves as the broad phase, the shape tests and the ray
// casts; stepping the world only flushes its broad-phase move buffer.
// Trigger pairs are found here, not by Box2D's contact manager, which pairs
// only bodies that it simulates.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "platform/core/SceneLoader.h"
#include <vector>

#include "platform/core/Engine.h"
#include "platform/physics/Physics2D.h"

namespace th::detail {

/// Splits a simple polygon into convex pieces of at most
/// b2_maxPolygonVertices corners, each counter-clockwise. Returns false (and
/// fills the pieces with the convex hull) when the outline crosses itself.
/// Degenerate outlines (fewer than 3 distinct points, no area) give no pieces.
bool convexPieces(const std::vector<Vec2>& outline, std::vector<std::vector<Vec2>>& pieces);

/// Fills a Box2D polygon from a convex counter-clockwise piece without the
/// skin radius, so that overlap tests are exact. False for a degenerate piece.
bool makePolygon(const std::vector<Vec2>& piece, b2PolygonShape& out);

/// A collider's place in the world.
struct ColliderEntry2D {
    Collider2D* collider = nullptr;
    b2Body* body = nullptr;      // null until built
    ColliderShape2D shape;       // outline the fixtures were built from
    Vec2 scale{1, 1};            // object scale the fixtures were built with
    Vec2 position;               // pose last given to the body
    float angle = 0;             // radians
    std::uint64_t stamp = 0;     // last search that listed it (deduplicates fixtures)
    std::uint64_t rayStamp = 0;  // last ray that hit it; the ray fields below belong to it
    float rayFraction = 0;       // nearest fixture hit of that ray
    b2Vec2 rayPoint, rayNormal;
    std::size_t index = 0;  // position in PhysicsWorld2D::entries_
    bool outside = false;   // beyond the world's bounds: the body is switched off
};

/// Largest distance from the origin, in world units, at which colliders take
/// part; farther ones (and outlines larger than this) are left out of the
/// physics world, whose bounding boxes would overflow.
inline constexpr float kPhysicsWorldLimit = kMaxSceneCoordinate;

class PhysicsWorld2D final : public EngineSystem {
public:
    PhysicsWorld2D();
    ~PhysicsWorld2D() override;

    /// The physics world of the current engine, or nullptr.
    static PhysicsWorld2D* current();

    void add(Collider2D& c);
    /// Takes the collider out of the world and, with reportExits, delivers
    /// the exits of its trigger pairs before returning.
    void remove(Collider2D& c, bool reportExits = true);
    void sync();
    void fixedStep() override;

    // Queries; each builds colliders that joined since the last sync first.
    void overlapPoint(Vec2 p, std::uint32_t mask, std::vector<ColliderHit2D>& out);
    void overlapCircle(Vec2 c, float r, std::uint32_t mask, std::vector<ColliderHit2D>& out);
    void raycast(Vec2 origin, Vec2 direction, float distance, std::uint32_t mask, std::vector<RaycastHit2D>& out);
    bool colliderContains(const Collider2D& c, Vec2 p);
    std::string describe();

private:
    using PairKey = std::pair<std::uint64_t, std::uint64_t>;  // creation indices, older first
    /// The components a pair's reports go to on either side, gathered again
    /// only when structureVersion() moves on.
    struct Receivers {
        std::uint64_t version = 0;
        std::vector<Ref<Component>> ofFirst, ofSecond;
    };
    struct TriggerPair {
        Ref<Collider2D> first, second;
        std::shared_ptr<Receivers> receivers{};  // handed on from step to step while the pair lasts
    };
    enum class Report { Stay, Exit };

    void buildPending();
    void build(ColliderEntry2D& e);
    void placeWithinWorld(ColliderEntry2D& e);  // the body's pose, switched off beyond the world's bounds
    void rebuildFixtures(ColliderEntry2D& e);
    void readPose(const Collider2D& c, Vec2& position, float& angle, Vec2& scale) const;
    bool visible(const ColliderEntry2D& e, std::uint32_t mask) const;
    std::uint64_t nextStamp() { return ++stamp_; }
    /// Entries whose fixtures' world bounds meet `box`, each once.
    void collect(const b2AABB& box, std::vector<ColliderEntry2D*>& out);
    bool overlaps(const ColliderEntry2D& a, const ColliderEntry2D& b) const;
    void findTriggerPairs(std::map<PairKey, TriggerPair>& out);
    void reportTriggers();
    /// Reports one pair to both sides while it is still current (stays) or
    /// while both colliders live (exits).
    void deliver(const PairKey& key, const TriggerPair& pair, Report kind);
    void deliverTo(Collider2D& side, Collider2D& other, const std::vector<Ref<Component>>& receivers, Report kind,
                   const PairKey& key);

    b2World world_;
    std::vector<std::unique_ptr<ColliderEntry2D>> entries_;
    std::vector<ColliderEntry2D*> pending_;
    std::map<PairKey, TriggerPair> pairs_;
    std::uint64_t stamp_ = 0;
    ColliderShape2D scratchShape_;
    std::vector<std::vector<Vec2>> scratchPieces_;
    std::vector<ColliderEntry2D*> scratchEntries_;
};

}  // namespace th::detail
