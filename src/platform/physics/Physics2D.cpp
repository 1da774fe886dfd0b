// The physics components and the query functions game code calls; the work
// is done by the engine system in PhysicsWorld2D.cpp.
#include "platform/physics/Physics2D.h"

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Physics2D_internal.h"

namespace th {

using detail::PhysicsWorld2D;

// --- components --------------------------------------------------------------------

namespace {
// Counts from 1 and never hands out a number twice during a run, so the numbers also serve as keys
// for trigger pairs, older collider first. The counter is a plain static with no lock.
std::uint64_t nextCreationIndex() {
    static std::uint64_t last = 0;
    return ++last;
}
}  // namespace

Collider2D::Collider2D() : creationIndex_(nextCreationIndex()) {}

Collider2D::~Collider2D() {
    // Normally onDisable took it out already; this is only the safety net,
    // and a half-destroyed collider must not be handed to exit reports.
    if (entry_) {
        if (PhysicsWorld2D* w = PhysicsWorld2D::current()) w->remove(*this, false);
    }
}

// Walks from the collider's own object up through its parents and takes the first enabled body; a
// disabled one is passed over, so a body further up can still claim the collider. The answer is
// kept until structureVersion() moves on.
RigidBody2D* Collider2D::attachedRigidBody() const {
    const std::uint64_t now = structureVersion();
    if (bodyVersion_ == now) return body_;
    // The loop below runs only while body_ is null, so an old answer left here would end the walk
    // before it began.
    body_ = nullptr;
    for (const GameObject* o = gameObject(); o && !body_; o = o->parent()) {
        for (const auto& c : o->components()) {
            auto* rb = dynamic_cast<RigidBody2D*>(c.get());
            if (rb && rb->enabled()) {
                body_ = rb;
                break;
            }
        }
    }
    // Stamped even when no body was found, so a static collider does not repeat the walk on each
    // call.
    bodyVersion_ = now;
    return body_;
}

// Asks about this one collider only, so no layer mask applies, unlike in the Physics2D queries.
bool Collider2D::overlapPoint(Vec2 point) const {
    PhysicsWorld2D* w = PhysicsWorld2D::current();
    return w && w->colliderContains(*this, point);
}

void Collider2D::onEnable() {
    if (PhysicsWorld2D* w = PhysicsWorld2D::current()) w->add(*this);
}

// remove() reports exits by default, so onTriggerExit2D handlers can run inside this call.
void Collider2D::onDisable() {
    if (PhysicsWorld2D* w = PhysicsWorld2D::current()) w->remove(*this);
}

void Collider2D::onDestroy() {
    if (PhysicsWorld2D* w = PhysicsWorld2D::current()) w->remove(*this);
}

void BoxCollider2D::localShape(ColliderShape2D& out) const {
    out.points.clear();
    out.radius = 0;
    // Written as a negated test so that a NaN size also counts as empty.
    if (!(size.x > 0 && size.y > 0)) {
        out.kind = ColliderShape2D::Kind::Empty;
        return;
    }
    out.kind = ColliderShape2D::Kind::Polygon;
    const Vec2 h = size * 0.5f;
    // Counter-clockwise from the lower left: size (2, 1) with offset (1, 0) gives (0, -0.5), (2,
    // -0.5), (2, 0.5), (0, 0.5).
    out.points.insert(out.points.end(), {offset + Vec2{-h.x, -h.y}, offset + Vec2{h.x, -h.y}, offset + Vec2{h.x, h.y},
                                         offset + Vec2{-h.x, h.y}});
}

// The centre is stored even for an empty circle, so points[0] exists whatever the radius. A NaN
// radius fails the comparison and gives an empty shape too.
void CircleCollider2D::localShape(ColliderShape2D& out) const {
    out.points.clear();
    out.radius = radius;
    out.kind = radius > 0 ? ColliderShape2D::Kind::Circle : ColliderShape2D::Kind::Empty;
    out.points.push_back(offset);
}

// Corners are passed on unchecked, with the kind Polygon even for fewer than three; convexPieces()
// is where degenerate and self-crossing outlines are sorted out.
void PolygonCollider2D::localShape(ColliderShape2D& out) const {
    out.kind = ColliderShape2D::Kind::Polygon;
    out.radius = 0;
    out.points.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) out.points[i] = points[i] + offset;
}

// --- queries ---------------------------------------------------------------------------

std::vector<ColliderHit2D> Physics2D::overlapPointAll(Vec2 point, std::uint32_t layerMask) {
    std::vector<ColliderHit2D> out;
    if (PhysicsWorld2D* w = PhysicsWorld2D::current()) w->overlapPoint(point, layerMask, out);
    return out;
}

Collider2D* Physics2D::overlapPoint(Vec2 point, std::uint32_t layerMask) {
    static std::vector<ColliderHit2D> hits;  // reused: probes run by the thousand
    PhysicsWorld2D* w = PhysicsWorld2D::current();
    if (!w) return nullptr;
    // The buffer still holds the previous probe's hits here, so the result relies on the world's
    // query replacing them.
    w->overlapPoint(point, layerMask, hits);
    return hits.empty() ? nullptr : hits.front().collider;
}

std::vector<ColliderHit2D> Physics2D::overlapCircleAll(Vec2 center, float radius, std::uint32_t layerMask) {
    std::vector<ColliderHit2D> out;
    if (PhysicsWorld2D* w = PhysicsWorld2D::current()) w->overlapCircle(center, radius, layerMask, out);
    return out;
}

std::vector<RaycastHit2D> Physics2D::raycastAll(Vec2 origin, Vec2 direction, float distance, std::uint32_t layerMask) {
    std::vector<RaycastHit2D> out;
    if (PhysicsWorld2D* w = PhysicsWorld2D::current()) w->raycast(origin, direction, distance, layerMask, out);
    return out;
}

// The hit is returned by value, so the next call's reuse of the shared buffer does not disturb it.
RaycastHit2D Physics2D::raycast(Vec2 origin, Vec2 direction, float distance, std::uint32_t layerMask) {
    static std::vector<RaycastHit2D> hits;
    PhysicsWorld2D* w = PhysicsWorld2D::current();
    if (!w) return {};
    w->raycast(origin, direction, distance, layerMask, hits);
    return hits.empty() ? RaycastHit2D{} : hits.front();
}

void Physics2D::syncTransforms() {
    if (PhysicsWorld2D* w = PhysicsWorld2D::current()) w->sync();
}

std::string Physics2D::describeColliders() {
    PhysicsWorld2D* w = PhysicsWorld2D::current();
    return w ? w->describe() : std::string();
}

// --- data descriptions ----------------------------------------------------------------

TH_COMPONENT(RigidBody2D) { type.field("bodyType", &RigidBody2D::bodyType); }
TH_COMPONENT(Collider2D) { type.field("offset", &Collider2D::offset).field("isTrigger", &Collider2D::isTrigger); }
// base<Collider2D>() ties in the offset and isTrigger described above, so each shape adds only its
// own field.
TH_COMPONENT(BoxCollider2D) { type.base<Collider2D>().field("size", &BoxCollider2D::size); }
TH_COMPONENT(CircleCollider2D) { type.base<Collider2D>().field("radius", &CircleCollider2D::radius); }
TH_COMPONENT(PolygonCollider2D) { type.base<Collider2D>().field("points", &PolygonCollider2D::points); }

}  // namespace th
