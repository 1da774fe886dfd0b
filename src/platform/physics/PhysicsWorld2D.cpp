// The physics engine system: colliders in and out of the Box2D world, the
// sync from transforms, the queries and the trigger reports.
//
// Sections: registration, membership, sync, queries, trigger reports, debug.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Physics2D_internal.h"

namespace th::detail {
namespace {

bool withinWorld(Vec2 p) {
    // The limit applies to each axis separately and includes the edge: (1000000, -1000000) is
    // inside, while a NaN or infinite coordinate is outside.
    return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= kPhysicsWorldLimit &&
           std::fabs(p.y) <= kPhysicsWorldLimit;
}

// Returns a reference to the pointer so that the constructor and destructor can assign it. As a
// function static it is ready whenever it is first used, whatever the order of static
// initialisation.
PhysicsWorld2D*& currentWorld() {
    static PhysicsWorld2D* w = nullptr;
    return w;
}

// Physics runs after the other systems' fixed steps would want to move things.
[[maybe_unused]] const bool registered =
    registerEngineSystem(100, [](const EngineConfig&) { return std::make_unique<PhysicsWorld2D>(); });

template <class F>
struct QueryFn final : b2QueryCallback {
    explicit QueryFn(F f) : fn(std::move(f)) {}
    // The result of `fn` goes straight back to Box2D: true continues the search, false ends it.
    bool ReportFixture(b2Fixture* fixture) override { return fn(fixture); }
    F fn;
};

template <class F>
struct RayFn final : b2RayCastCallback {
    explicit RayFn(F f) : fn(std::move(f)) {}
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
        return fn(fixture, point, normal, fraction);
    }
    F fn;
};

// Works because rebuildFixtures stores the entry's address in every fixture. Entries are held by
// unique_ptr, so the address stays the same when entries_ grows or is reordered.
ColliderEntry2D* entryOf(b2Fixture* f) { return reinterpret_cast<ColliderEntry2D*>(f->GetUserData().pointer); }
b2Vec2 toB2(Vec2 v) { return {v.x, v.y}; }
Vec2 fromB2(b2Vec2 v) { return {v.x, v.y}; }
bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

bool anyFixtureContains(const b2Body* body, b2Vec2 p) {
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        if (f->TestPoint(p)) return true;
    }
    return false;
}

ColliderHit2D hitOf(Collider2D* c) {
    ColliderHit2D h;
    h.collider = c;
    // Looked up for each hit by walking the parents, so it reflects the hierarchy at the time of
    // the query, not of the last sync.
    h.rigidBody = c->attachedRigidBody();
    h.attachedToRigidBody = h.rigidBody != nullptr;
    return h;
}

bool byCreation(const ColliderHit2D& a, const ColliderHit2D& b) {
    return a.collider->creationIndex() < b.collider->creationIndex();
}

// What "one body" means for trigger pairs: the rigid body, else the object.
const Object* ownerOf(const Collider2D& c) {
    // The result is used only as an identity to compare. Two colliders below one body get the same
    // RigidBody2D; without a body, two colliders on one object share that object, but those on a
    // parent and its child count as separate.
    if (const RigidBody2D* rb = c.attachedRigidBody()) return rb;
    return c.gameObject();
}

}  // namespace

// --- registration ------------------------------------------------------------------

PhysicsWorld2D::PhysicsWorld2D() : world_(b2Vec2(0.0f, 0.0f)) {
    world_.SetAllowSleeping(false);
    currentWorld() = this;
}

PhysicsWorld2D::~PhysicsWorld2D() {
    // The engine destroys its objects first, so normally nothing is left; a
    // collider that outlives the system must not point into it.
    for (auto& e : entries_) e->collider->entry_ = nullptr;
    // Cleared only while it still points here, so a world created later keeps its place.
    if (currentWorld() == this) currentWorld() = nullptr;
}

PhysicsWorld2D* PhysicsWorld2D::current() { return currentWorld(); }

// --- membership -------------------------------------------------------------------

void PhysicsWorld2D::add(Collider2D& c) {
    // Enabling a collider that is already in the world must not create a second entry for it.
    if (c.entry_) return;
    auto e = std::make_unique<ColliderEntry2D>();
    e->collider = &c;
    e->index = entries_.size();
    c.entry_ = e.get();
    // Built at the next sync or query, so that fields set after
    // addComponent (which enables the collider at once) are read.
    pending_.push_back(e.get());
    entries_.push_back(std::move(e));
}

void PhysicsWorld2D::remove(Collider2D& c, bool reportExits) {
    ColliderEntry2D* e = c.entry_;
    if (!e) return;
    // A collider can leave before it was ever built. Its entry is freed below, so a pointer left
    // in pending_ would dangle at the next buildPending().
    pending_.erase(std::remove(pending_.begin(), pending_.end(), e), pending_.end());
    if (e->body) world_.DestroyBody(e->body);
    // Cleared before any handler runs, so that a nested or later remove() of the same collider
    // returns at once and colliderContains() answers false.
    c.entry_ = nullptr;
    const std::size_t index = e->index;
    // The last entry fills the gap, so nothing has to be shifted. Removing A from A, B, C moves C
    // to slot 0 and sets its index to 0, then drops A from the end. This means entries_ is not in
    // creation order, and results that promise that order must be sorted.
    if (index + 1 != entries_.size()) {
        std::swap(entries_[index], entries_.back());
        entries_[index]->index = index;
    }
    entries_.pop_back();  // e is gone from here on

    // Out of the world before any exit runs, so handlers that query do not
    // find it again.
    const std::uint64_t id = c.creationIndex();
    // The pairs are taken out of pairs_ before any exit is delivered. A handler may call remove()
    // for another collider and change the map, which would break a walk still in progress, and a
    // pair already taken out cannot be reported a second time.
    std::vector<std::pair<PairKey, TriggerPair>> ended;
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->first.first == id || it->first.second == id) {
            ended.emplace_back(*it);
            it = pairs_.erase(it);
        } else {
            ++it;
        }
    }
    // The pairs are gone even when no exits are wanted, so the next fixed step does not report
    // them as ended either.
    if (!reportExits) return;
    for (const auto& [key, pair] : ended) deliver(key, pair, Report::Exit);
}

// --- sync ------------------------------------------------------------------------------

void PhysicsWorld2D::readPose(const Collider2D& c, Vec2& position, float& angle, Vec2& scale) const {
    const Transform& t = c.transform();
    position = t.position().xy();
    // The turn about z, also when the object is tilted about x or y.
    const Vec3 right = t.rotation() * Vec3{1, 0, 0};
    // Only the direction of the turned x axis within the plane counts. An axis of (0, 1, 0) gives
    // a quarter turn; a tilt of 60 degrees about y gives (0.5, 0, -0.87) and so an angle of 0.
    angle = std::atan2(right.y, right.x);
    scale = t.lossyScale().xy();
}

void PhysicsWorld2D::build(ColliderEntry2D& e) {
    readPose(*e.collider, e.position, e.angle, e.scale);
    e.collider->localShape(e.shape);
    b2BodyDef def;
    // Static bodies: the world never moves anything and SetTransform places
    // them; Box2D's solver then has nothing to do.
    def.type = b2_staticBody;
    // Box2D must not receive a non-finite or distant pose, so the origin stands in for it here;
    // placeWithinWorld then switches the body off.
    def.position = withinWorld(e.position) ? toB2(e.position) : b2Vec2(0, 0);
    def.angle = std::isfinite(e.angle) ? e.angle : 0;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&e);
    e.body = world_.CreateBody(&def);
    placeWithinWorld(e);
    rebuildFixtures(e);
}

void PhysicsWorld2D::placeWithinWorld(ColliderEntry2D& e) {
    const bool outside = !withinWorld(e.position) || !std::isfinite(e.angle);
    // Acts only on a change, so an object that stays out of bounds is warned about once and not at
    // every sync. A new entry starts as inside, so a collider that joins out of bounds is also
    // warned about once.
    if (outside != e.outside) {
        e.outside = outside;
        if (outside) {
            logWarning("physics: \"" + e.collider->gameObject()->name + "\" is outside the physics world (" +
                       std::to_string(e.position.x) + ", " + std::to_string(e.position.y) +
                       "); its collider is off until it returns");
        }
        e.body->SetEnabled(!outside);
    }
    // While outside, the body keeps its last valid pose; e.position and e.angle still follow the
    // object, so sync notices its return.
    if (!outside) e.body->SetTransform(toB2(e.position), e.angle);
}

void PhysicsWorld2D::rebuildFixtures(ColliderEntry2D& e) {
    while (b2Fixture* f = e.body->GetFixtureList()) e.body->DestroyFixture(f);
    b2FixtureDef def;
    // Overlap tests and ray casts still see sensors; they just never cause a collision response.
    def.isSensor = true;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&e);
    const ColliderShape2D& s = e.shape;
    if (s.kind == ColliderShape2D::Kind::Circle && !s.points.empty()) {
        b2CircleShape circle;
        // Scale is built into the geometry because a Box2D transform holds only position and
        // rotation. With scale (-2, 1), a circle at (1, 0) of radius 0.5 becomes one at (-2, 0) of
        // radius 1; the absolute values keep the radius positive when the object is mirrored.
        circle.m_p = b2Vec2(s.points[0].x * e.scale.x, s.points[0].y * e.scale.y);
        circle.m_radius = s.radius * std::max(std::fabs(e.scale.x), std::fabs(e.scale.y));
        if (circle.m_radius > 0 && circle.m_radius <= kPhysicsWorldLimit && withinWorld({circle.m_p.x, circle.m_p.y})) {
            def.shape = &circle;
            e.body->CreateFixture(&def);
        }
        return;
    }
    if (s.kind != ColliderShape2D::Kind::Polygon) return;
    // Scaled before it is split, not after: a mirroring scale such as (-1, 1) reverses the
    // winding, and the pieces must come out counter-clockwise in their final form.
    std::vector<Vec2> scaled(s.points.size());
    for (std::size_t i = 0; i < s.points.size(); ++i) {
        scaled[i] = {s.points[i].x * e.scale.x, s.points[i].y * e.scale.y};
        if (!withinWorld(scaled[i])) return;  // an outline too large for the world has no fixtures
    }
    // On false the pieces hold the convex hull, so the loop below serves both outcomes.
    if (!convexPieces(scaled, scratchPieces_)) {
        logWarning("physics: collider outline of \"" + e.collider->gameObject()->name +
                   "\" crosses itself; using its convex hull");
    }
    // One local shape serves all pieces, since CreateFixture makes its own copy of the shape it is
    // given.
    b2PolygonShape poly;
    for (const auto& piece : scratchPieces_) {
        // A degenerate piece is left out on its own; the remaining pieces still form the collider.
        if (!makePolygon(piece, poly)) continue;
        def.shape = &poly;
        e.body->CreateFixture(&def);
    }
}

void PhysicsWorld2D::buildPending() {
    if (pending_.empty()) return;
    auto list = std::move(pending_);
    pending_.clear();
    for (ColliderEntry2D* e : list) build(*e);
}

void PhysicsWorld2D::sync() {
    // Has to come first: the loop below uses e.body, which is null until an entry is built.
    buildPending();
    for (auto& owned : entries_) {
        ColliderEntry2D& e = *owned;
        Vec2 position, scale;
        float angle = 0;
        readPose(*e.collider, position, angle, scale);
        // Compared exactly, so even the smallest move reaches the body, while objects at rest cost
        // no SetTransform.
        if (position != e.position || angle != e.angle) {
            e.position = position;
            e.angle = angle;
            placeWithinWorld(e);
        }
        e.collider->localShape(scratchShape_);
        // A move or turn needs only the body's transform; fixtures are replaced only when the
        // scale or the outline itself changed. The swap keeps the new outline for the next
        // comparison and leaves the old one's storage to be reused for the next collider.
        if (scale != e.scale || scratchShape_ != e.shape) {
            e.scale = scale;
            std::swap(e.shape, scratchShape_);
            rebuildFixtures(e);
        }
    }
}

void PhysicsWorld2D::fixedStep() {
    // Poses are read before the trigger search, so the reports of a step describe where the
    // objects are in that step.
    sync();
    // Nothing is simulated; the step keeps Box2D's broad phase tidy (it
    // drains the buffer of moved proxies).
    Engine* engine = Engine::current();
    world_.Step(engine ? engine->clock().fixedStep() : static_cast<float>(kDefaultFixedStep), 1, 1);
    reportTriggers();
}

// --- queries ------------------------------------------------------------------------------

bool PhysicsWorld2D::visible(const ColliderEntry2D& e, std::uint32_t mask) const {
    const GameObject* o = e.collider->gameObject();
    // A body switched off (outside the world's bounds) has no broad-phase
    // proxies and no boxes: it takes part in nothing until it returns.
    return e.body && e.body->IsEnabled() && !o->destroyPending() && (mask & layerMaskOf(o->layer())) != 0;
}

void PhysicsWorld2D::collect(const b2AABB& box, std::vector<ColliderEntry2D*>& out) {
    out.clear();
    // A fresh number for each search makes old marks worthless without resetting them. A collider
    // of three pieces can be met three times, but only the first meeting finds a different stamp
    // and lists it. Numbers start at 1, so a new entry with stamp 0 never looks already listed.
    const std::uint64_t stamp = nextStamp();
    QueryFn query([&](b2Fixture* f) {
        ColliderEntry2D* e = entryOf(f);
        if (e->stamp != stamp) {
            e->stamp = stamp;
            out.push_back(e);
        }
        return true;
    });
    // The broad phase compares enlarged boxes, so the result holds candidates only; callers still
    // need an exact shape test, and a visibility test too.
    world_.QueryAABB(&query, box);
}

void PhysicsWorld2D::overlapPoint(Vec2 p, std::uint32_t mask, std::vector<ColliderHit2D>& out) {
    out.clear();
    if (!withinWorld(p)) return;  // no collider takes part out there
    buildPending();
    b2AABB box;
    box.lowerBound = box.upperBound = toB2(p);
    collect(box, scratchEntries_);
    for (ColliderEntry2D* e : scratchEntries_) {
        if (visible(*e, mask) && anyFixtureContains(e->body, toB2(p))) out.push_back(hitOf(e->collider));
    }
    // The broad phase lists colliders in the order of its tree, which says nothing about their
    // age.
    std::sort(out.begin(), out.end(), byCreation);
}

void PhysicsWorld2D::overlapCircle(Vec2 c, float r, std::uint32_t mask, std::vector<ColliderHit2D>& out) {
    out.clear();
    if (!withinWorld(c) || !std::isfinite(r) || r < 0) return;
    r = std::min(r, 2 * kPhysicsWorldLimit);  // already covers the whole world
    buildPending();
    b2CircleShape circle;
    circle.m_p = toB2(c);
    circle.m_radius = r;
    b2AABB box;
    box.lowerBound = toB2(c - Vec2{r, r});
    box.upperBound = toB2(c + Vec2{r, r});
    collect(box, scratchEntries_);
    // The circle's centre is already in world coordinates, so it needs no transform of its own;
    // the fixtures need their body's.
    b2Transform identity;
    identity.SetIdentity();
    for (ColliderEntry2D* e : scratchEntries_) {
        if (!visible(*e, mask)) continue;
        for (const b2Fixture* f = e->body->GetFixtureList(); f; f = f->GetNext()) {
            if (b2TestOverlap(&circle, 0, f->GetShape(), 0, identity, e->body->GetTransform())) {
                out.push_back(hitOf(e->collider));
                // One overlapping piece is enough; going on would list the collider once per
                // piece.
                break;
            }
        }
    }
    std::sort(out.begin(), out.end(), byCreation);
}

void PhysicsWorld2D::raycast(Vec2 origin, Vec2 direction, float distance, std::uint32_t mask,
                             std::vector<RaycastHit2D>& out) {
    out.clear();
    // NaN is refused here because the clamp below would let it through. An infinite distance is
    // fine and becomes kMaxRayDistance.
    if (!withinWorld(origin) || !finite(direction) || std::isnan(distance)) return;
    buildPending();
    distance = std::clamp(distance, 0.0f, Physics2D::kMaxRayDistance);
    const float length = direction.length();
    // Without a direction the unit stays zero, so p2 equals p1 and no cast takes place; only the
    // colliders around the origin are reported.
    const Vec2 unit = length > 0 ? direction / length : Vec2{};
    const b2Vec2 p1 = toB2(origin);
    const b2Vec2 p2 = toB2(origin + unit * distance);
    const std::uint64_t ray = nextStamp();
    std::vector<ColliderEntry2D*>& hits = scratchEntries_;

    // Colliders around the origin first: rays report the colliders they
    // start in (Box2D's own casts skip them), which also makes a ray without
    // direction or length a probe of the origin.
    b2AABB box;
    box.lowerBound = box.upperBound = p1;
    // A separate list, because `hits` is another name for scratchEntries_ and is filled while this
    // one is being read.
    std::vector<ColliderEntry2D*> around;
    collect(box, around);
    hits.clear();
    for (ColliderEntry2D* e : around) {
        if (!visible(*e, mask) || !anyFixtureContains(e->body, p1)) continue;
        // Fraction 0 cannot be undercut, so when the cast below meets another piece of the same
        // collider, the hit at the origin stays.
        e->rayStamp = ray;
        e->rayFraction = 0;
        e->rayPoint = p1;
        e->rayNormal = toB2(-unit);
        hits.push_back(e);
    }
    if ((p2 - p1).LengthSquared() > 0) {
        RayFn cast([&](b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) {
            ColliderEntry2D* e = entryOf(f);
            if (!visible(*e, mask)) return -1.0f;  // ignore this fixture, go on
            // The first piece hit lists the collider, later ones only improve it. Pieces may come
            // in any order: 0.6 then 0.3 replaces the fraction with 0.3, and 0.3 then 0.6 leaves
            // it alone.
            if (e->rayStamp != ray) {
                e->rayStamp = ray;
                hits.push_back(e);
            } else if (fraction >= e->rayFraction) {
                return 1.0f;
            }
            // A collider of several pieces is entered at its nearest piece.
            e->rayFraction = fraction;
            e->rayPoint = point;
            e->rayNormal = normal;
            return 1.0f;  // every hit, not just the nearest
        });
        world_.RayCast(&cast, p1, p2);
    }
    for (ColliderEntry2D* e : hits) {
        RaycastHit2D h;
        h.collider = e->collider;
        h.rigidBody = e->collider->attachedRigidBody();
        h.point = fromB2(e->rayPoint);
        h.normal = fromB2(e->rayNormal);
        h.fraction = e->rayFraction;
        // Uses the clamped distance, the one p2 was made from: a fraction of 0.25 on a ray of
        // length 40 is 10 units, and 0.0002 on an unlimited ray is 20.
        h.distance = e->rayFraction * distance;
        out.push_back(h);
    }
    std::sort(out.begin(), out.end(), [](const RaycastHit2D& a, const RaycastHit2D& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.collider->creationIndex() < b.collider->creationIndex();
    });
}

bool PhysicsWorld2D::colliderContains(const Collider2D& c, Vec2 p) {
    // A collider enabled a moment ago has an entry but no body yet, and visible() would reject it.
    buildPending();
    const ColliderEntry2D* e = c.entry_;
    return e && finite(p) && visible(*e, kAllLayers) && anyFixtureContains(e->body, toB2(p));
}

// --- trigger reports ------------------------------------------------------------------------

bool PhysicsWorld2D::overlaps(const ColliderEntry2D& a, const ColliderEntry2D& b) const {
    for (const b2Fixture* fa = a.body->GetFixtureList(); fa; fa = fa->GetNext()) {
        for (const b2Fixture* fb = b.body->GetFixtureList(); fb; fb = fb->GetNext()) {
            // The boxes are compared first to spare the exact shape test for pieces that are
            // clearly apart.
            if (!b2TestOverlap(fa->GetAABB(0), fb->GetAABB(0))) continue;
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, a.body->GetTransform(), b.body->GetTransform()))
                return true;
        }
    }
    return false;
}

void PhysicsWorld2D::findTriggerPairs(std::map<PairKey, TriggerPair>& out) {
    std::vector<ColliderEntry2D*> near;
    for (auto& owned : entries_) {
        ColliderEntry2D& t = *owned;
        // The search starts from triggers only, so two solid colliders are never paired.
        if (!t.collider->isTrigger || !visible(t, kAllLayers)) continue;
        const b2Fixture* first = t.body->GetFixtureList();
        if (!first) continue;
        b2AABB box = first->GetAABB(0);
        // One box around all pieces means one search per trigger instead of one per piece;
        // overlaps() later sorts out what lies in the gaps between them.
        for (const b2Fixture* f = first->GetNext(); f; f = f->GetNext()) box.Combine(f->GetAABB(0));
        collect(box, near);
        const Object* owner = ownerOf(*t.collider);
        for (ColliderEntry2D* o : near) {
            if (o == &t || !visible(*o, kAllLayers)) continue;
            const std::uint64_t a = t.collider->creationIndex(), b = o->collider->creationIndex();
            // Two triggers find each other twice. Colliders 7 and 3 give the key {3, 7} from both
            // sides, so the second find is recognised by its key and skipped.
            const PairKey key = a < b ? PairKey{a, b} : PairKey{b, a};
            // The exact overlap test comes last because it is the costliest of the three.
            if (out.count(key) || ownerOf(*o->collider) == owner || !overlaps(t, *o)) continue;
            Collider2D* older = a < b ? t.collider : o->collider;
            Collider2D* younger = a < b ? o->collider : t.collider;
            out.emplace(key, TriggerPair{older, younger});
        }
    }
}

void PhysicsWorld2D::reportTriggers() {
    std::map<PairKey, TriggerPair> current;
    findTriggerPairs(current);
    std::vector<std::pair<PairKey, TriggerPair>> ended;
    for (auto& entry : pairs_) {
        auto it = current.find(entry.first);
        if (it == current.end()) {
            ended.push_back(entry);
        } else {
            it->second.receivers = std::move(entry.second.receivers);
        }
    }
    pairs_ = std::move(current);
    for (const auto& [key, pair] : ended) deliver(key, pair, Report::Exit);
    // Handlers may disable, destroy or move things: walk a copy of the keys
    // and skip pairs that have ended meanwhile (their exits already ran).
    std::vector<PairKey> keys;
    keys.reserve(pairs_.size());
    for (const auto& entry : pairs_) keys.push_back(entry.first);
    for (const PairKey& key : keys) {
        auto it = pairs_.find(key);
        if (it == pairs_.end()) continue;
        const TriggerPair pair = it->second;
        deliver(key, pair, Report::Stay);
    }
}

namespace {

// The components of the collider's object, then those of its rigid body's
// object when that is another one; only those that hear trigger reports.
void gatherReceivers(const Collider2D* side, std::vector<Ref<Component>>& out) {
    out.clear();
    if (!side) return;
    auto addAll = [&](const GameObject* o) {
        for (const auto& c : o->components()) {
            if (c->hooks() & kHookTriggers) out.emplace_back(c.get());
        }
    };
    addAll(side->gameObject());
    if (const RigidBody2D* rb = side->attachedRigidBody(); rb && rb->gameObject() != side->gameObject()) {
        addAll(rb->gameObject());
    }
}

}  // namespace

void PhysicsWorld2D::deliver(const PairKey& key, const TriggerPair& pair, Report kind) {
    Collider2D* a = pair.first.get();
    Collider2D* b = pair.second.get();
    if (!a || !b) return;
    // Hold the lists here: the first side's handlers may end the pair and
    // with it the map's hold on them.
    std::shared_ptr<Receivers> r = pair.receivers ? pair.receivers : std::make_shared<Receivers>();
    auto current = [&] {
        if (r->version == structureVersion()) return;
        gatherReceivers(pair.first.get(), r->ofFirst);
        gatherReceivers(pair.second.get(), r->ofSecond);
        r->version = structureVersion();
    };
    current();
    deliverTo(*a, *b, r->ofFirst, kind, key);
    a = pair.first.get();
    b = pair.second.get();
    if (!a || !b) return;
    current();  // the first side's handlers may have added, removed or moved things
    deliverTo(*b, *a, r->ofSecond, kind, key);
    if (!pair.receivers && kind == Report::Stay) {
        auto it = pairs_.find(key);
        if (it != pairs_.end() && !it->second.receivers) it->second.receivers = std::move(r);
    }
}

void PhysicsWorld2D::deliverTo(Collider2D& side, Collider2D& other, const std::vector<Ref<Component>>& receivers,
                               Report kind, const PairKey& key) {
    const Ref<Collider2D> sideRef(&side), otherRef(&other);
    // By index: a handler that changes the hierarchy leaves this list as it
    // was until the next delivery gathers it again.
    for (std::size_t i = 0; i < receivers.size(); ++i) {
        if (!sideRef || !otherRef) return;
        if (kind == Report::Stay && !pairs_.count(key)) return;  // ended inside an earlier handler
        Component* c = receivers[i].get();
        if (!c || !c->enabled()) continue;
        if (kind == Report::Stay) {
            c->onTriggerStay2D(other);
        } else {
            c->onTriggerExit2D(other);
        }
    }
}

// --- debug ------------------------------------------------------------------------------------

std::string PhysicsWorld2D::describe() {
    // Also guarantees that every entry has a body, which is used below without a check.
    buildPending();
    std::vector<const ColliderEntry2D*> list;
    for (const auto& e : entries_) list.push_back(e.get());
    std::sort(list.begin(), list.end(), [](const ColliderEntry2D* a, const ColliderEntry2D* b) {
        return a->collider->creationIndex() < b->collider->creationIndex();
    });
    std::ostringstream s;
    for (const ColliderEntry2D* e : list) {
        const Collider2D& c = *e->collider;
        const GameObject& o = *c.gameObject();
        s << '"' << o.name << "\" " << (c.type() ? c.type()->name : "Collider2D") << " layer " << o.layer()
          << (c.isTrigger ? " trigger" : "");
        if (const RigidBody2D* rb = c.attachedRigidBody()) {
            // The enumerator's value is the index into the names, so TH_ENUM_NAMES must list them
            // in the order of the enum.
            s << " body " << EnumNames<BodyType2D>::names[static_cast<std::size_t>(rb->bodyType)];
        } else {
            s << " static";
        }
        const b2Fixture* f = e->body->GetFixtureList();
        if (!f) {
            s << " empty";
        } else {
            b2AABB box;
            // Worked out from the shape and the body's pose instead of being read from the broad
            // phase, so a collider whose body is switched off can be described too, with the last
            // pose its body was given.
            f->GetShape()->ComputeAABB(&box, e->body->GetTransform(), 0);
            for (f = f->GetNext(); f; f = f->GetNext()) {
                b2AABB more;
                f->GetShape()->ComputeAABB(&more, e->body->GetTransform(), 0);
                box.Combine(more);
            }
            s << " bounds (" << box.lowerBound.x << ", " << box.lowerBound.y << ")-(" << box.upperBound.x << ", "
              << box.upperBound.y << ")";
        }
        if (o.destroyPending()) s << " (destroy pending)";
        s << '\n';
    }
    return s.str();
}

}  // namespace th::detail
