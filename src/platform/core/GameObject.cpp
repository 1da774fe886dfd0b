/*
 * Keeps the tree of game objects consistent. World positions, rotations and scales are computed by
 * recursing up the parent links on each request, while active state and scene number are stored
 * per object and pushed down to the descendants when they change. Transform reaches its parent and
 * children through the GameObject that owns it, so setParent edits both sides of the link there
 * and then refreshes the active state. Component hooks are triggered through WorldInternal, either
 * when a component is attached or when the active state changes.
 */
#include "platform/core/GameObject.h"

#include <algorithm>

#include "platform/core/Assert.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World_internal.h"

namespace th {

// --- Transform ---------------------------------------------------------------

Transform* Transform::parent() const { return owner_->parent_ ? &owner_->parent_->transform_ : nullptr; }

// Scale applies first, then rotation, then translation; the parent then treats the result as a
// point in its own space. With scale 2, no rotation and position (5, 0, 0), local (1, 0, 0)
// becomes (7, 0, 0).
Vec3 Transform::transformPoint(Vec3 local) const {
    Vec3 p = localRotation_ * Vec3::scale(localScale_, local) + localPosition_;
    const Transform* up = parent();
    return up ? up->transformPoint(p) : p;
}

// Undoes transformPoint in reverse order, outermost parent first. An axis with zero scale has no
// inverse and gives 0 instead of a division by zero.
Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    const Transform* up = parent();
    Vec3 p = up ? up->inverseTransformPoint(world) : world;
    p = localRotation_.inverse() * (p - localPosition_);
    auto safeDiv = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {safeDiv(p.x, localScale_.x), safeDiv(p.y, localScale_.y), safeDiv(p.z, localScale_.z)};
}

Vec3 Transform::position() const {
    const Transform* up = parent();
    return up ? up->transformPoint(localPosition_) : localPosition_;
}

void Transform::setPosition(Vec3 p) {
    const Transform* up = parent();
    localPosition_ = up ? up->inverseTransformPoint(p) : p;
}

Quat Transform::rotation() const {
    const Transform* up = parent();
    return up ? (up->rotation() * localRotation_).normalized() : localRotation_;
}

void Transform::setRotation(Quat q) {
    const Transform* up = parent();
    localRotation_ = (up ? up->rotation().inverse() * q : q).normalized();
}

Vec3 Transform::lossyScale() const {
    const Transform* up = parent();
    return up ? Vec3::scale(up->lossyScale(), localScale_) : localScale_;
}

void Transform::setParent(Transform* newParent, bool worldPositionStays) {
    GameObject* self = owner_;
    GameObject* target = newParent ? newParent->owner_ : nullptr;
    if (target == self->parent_) return;
    // Climbs from the new parent to its root. Meeting this object on the way would mean a cycle,
    // in which the recursive world getters would never end.
    for (GameObject* p = target; p; p = p->parent_) {
        TH_ASSERT(p != self,
                  "setParent: an object cannot become a child of its own descendant; detach the descendant first");
    }
    // Read before the link changes, since these getters go through the current parent.
    Vec3 worldPos = position();
    Quat worldRot = rotation();
    Vec3 worldScale = lossyScale();

    if (self->parent_) {
        auto& siblings = self->parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    }
    self->parent_ = target;
    detail::structureChanged();
    if (target) {
        target->children_.push_back(self);
        self->setScene(target->scene_);
    }
    if (worldPositionStays) {
        setPosition(worldPos);
        setRotation(worldRot);
        // World scale 6 under a parent of scale 2 gives local scale 3; on an axis where the
        // parent's scale is 0, the world scale is taken as it is.
        Vec3 ps = target ? target->transform_.lossyScale() : Vec3{1, 1, 1};
        auto safeDiv = [](float a, float b) { return b != 0 ? a / b : a; };
        localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
    }
    self->updateActiveInHierarchy(target ? target->activeInHierarchy_ : true);
}

int Transform::childCount() const { return static_cast<int>(owner_->children_.size()); }

Transform* Transform::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return &owner_->children_[static_cast<std::size_t>(index)]->transform_;
}

// Follows one name per step and skips empty parts, so "A//B" finds the same as "A/B". Among
// children sharing a name the first in order is taken, with no return to the others if the rest of
// the path fails. An empty path gives nullptr.
Transform* Transform::find(std::string_view path) const {
    const GameObject* at = owner_;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const GameObject* next = nullptr;
        for (const GameObject* c : at->children_) {
            if (c->name == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        at = next;
    }
    return at == owner_ ? nullptr : &const_cast<GameObject*>(at)->transform_;
}

// --- GameObject ----------------------------------------------------------------

GameObject::GameObject() { transform_.owner_ = this; }

GameObject::~GameObject() = default;

GameObject* GameObject::create(std::string name) { return world().create(std::move(name)); }

void GameObject::setLayer(int layer) {
    TH_ASSERT(layer >= 0 && layer <= 31, "setLayer: layers are 0 to 31; pick one of the 32 physics and camera layers");
    layer_ = layer;
}

GameObject* GameObject::root() {
    GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

void GameObject::setScene(int scene) {
    scene_ = scene;
    for (GameObject* c : children_) c->setScene(scene);
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    updateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::updateActiveInHierarchy(bool parentActive) {
    bool now = parentActive && activeSelf_;
    // Descendants derive their state from this flag, so the walk ends where it stays the same: a
    // child switched off by itself stays off when its parent comes on.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (!loading_) {
        // Work on handles: a hook may destroy components of this object.
        std::vector<Ref<Component>> comps;
        comps.reserve(components_.size());
        for (const auto& c : components_) comps.emplace_back(c.get());
        for (auto& ref : comps) {
            Component* c = ref.get();
            if (!c) continue;
            if (now) {
                detail::WorldInternal::activateComponent(world(), c);
            } else {
                detail::WorldInternal::deactivateComponent(world(), c);
                detail::WorldInternal::stopRoutines(world(), c);
            }
        }
    }
    // Handles here too, because a hook may destroy a child or change the list during the walk.
    std::vector<Ref<GameObject>> kids(children_.begin(), children_.end());
    for (auto& k : kids) {
        if (GameObject* child = k.get()) child->updateActiveInHierarchy(now);
    }
}

Component* GameObject::attach(std::unique_ptr<Component> c, const TypeInfo* type, std::uint32_t hooks, bool wake) {
    Component* raw = c.get();
    // Owner, type and hooks are filled in before the world sees the component, as activation may
    // run its hooks at once.
    raw->owner_ = this;
    raw->type_ = type;
    raw->hooks_ = hooks;
    components_.push_back(std::move(c));
    detail::WorldInternal::registerComponent(world(), raw);
    if (wake && activeInHierarchy_ && !loading_) detail::WorldInternal::activateComponent(world(), raw);
    return raw;
}

Component* GameObject::addComponent(std::string_view typeName) {
    const TypeInfo* info = TypeRegistry::instance().byName(typeName);
    if (!info || !info->create) return nullptr;
    return attach(info->create(), info, info->hooks, true);
}

}  // namespace th
