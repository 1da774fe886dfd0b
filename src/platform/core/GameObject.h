// GameObject: a node of the scene graph with a name, tag, layer, active flag,
// transform, ordered children and components. Objects are owned by the
// World; hold them through Ref<GameObject>, which empties once destroyed.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace th {

struct TypeInfo;
class World;

/// Position, rotation and scale of an object relative to its parent, with
/// world values composed through the parents on request.
class Transform {
public:
    GameObject& gameObject() const { return *owner_; }

    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) { localPosition_ = p; }
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat q) { localRotation_ = q.normalized(); }
    Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(Vec3 deg) { localRotation_ = Quat::euler(deg); }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) { localScale_ = s; }

    /// World position, rotation and scale (scale ignores rotation of parents).
    Vec3 position() const;
    void setPosition(Vec3 p);
    Quat rotation() const;
    void setRotation(Quat q);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vec3 deg) { setRotation(Quat::euler(deg)); }
    Vec3 lossyScale() const;

    /// Local point of this transform to world, and back.
    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    Vec3 right() const { return rotation() * Vec3{1, 0, 0}; }
    Vec3 up() const { return rotation() * Vec3{0, 1, 0}; }

    Transform* parent() const;
    /// Moves this object under `parent` (nullptr: a root of its scene).
    /// With worldPositionStays the world position/rotation/scale are kept.
    void setParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const;
    Transform* child(int index) const;
    /// A descendant by path of child names, e.g. "Panel/Level3/Score".
    Transform* find(std::string_view path) const;

private:
    friend class GameObject;
    GameObject* owner_ = nullptr;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
};

class GameObject : public Object {
public:
    /// Makes a new empty object in the active scene. Prefer World::create.
    static GameObject* create(std::string name = "GameObject");

    ~GameObject() override;

    std::string name;
    std::string tag;  // "" = untagged

    int layer() const { return layer_; }
    void setLayer(int layer);  // 0 to 31

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Shows or hides the object and its descendants; runs onEnable/onDisable
    /// (and awake, the first time) of the components affected.
    void setActive(bool active);

    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    /// The top of this object's hierarchy.
    GameObject* root();
    /// The scene the object belongs to (World::kDontDestroyScene for survivors).
    int scene() const { return scene_; }

    // --- components ---------------------------------------------------------
    /// Creates a component of type T; awake and onEnable run at once when the
    /// object is active.
    template <class T>
    T* addComponent();
    /// Creates a component by registered type name; nullptr if unknown.
    Component* addComponent(std::string_view typeName);

    /// First component that is a T (or derives from T), in creation order.
    template <class T>
    T* getComponent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    /// Searches this object and then its descendants, depth first.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    /// Searches this object and then its parents.
    template <class T>
    T* getComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// True once Destroy was asked for (the object goes at the end of the frame).
    bool destroyPending() const { return destroyPending_; }

private:
    friend class World;
    friend class SceneBuilder;
    friend class Transform;
    friend class Component;
    GameObject();

    Component* attach(std::unique_ptr<Component> c, const TypeInfo* type, std::uint32_t hooks, bool wake);
    void updateActiveInHierarchy(bool parentActive);
    void setScene(int scene);
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    Transform transform_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyPending_ = false;
    bool loading_ = false;  // built from data; awake waits until the load's fields are set
    bool tearingDown_ = false;
    int scene_ = 0;
    std::size_t worldIndex_ = 0;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

const TypeInfo* typeInfoFor(const std::type_info& type);  // in TypeRegistry.cpp
const TypeInfo* ensureTypeInfo(const std::type_info& type, std::uint32_t hooks);

template <class T>
T* GameObject::addComponent() {
    static_assert(std::is_base_of_v<Component, T>, "addComponent<T>: T must derive from th::Component");
    auto c = std::make_unique<T>();
    T* raw = c.get();
    attach(std::move(c), ensureTypeInfo(typeid(T), hookMaskOf<T>()), hookMaskOf<T>(), true);
    return raw;
}

template <class T>
T* GameObject::getComponent() const {
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
}

template <class T>
void GameObject::collectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get())) {
            out.push_back(t);
            if (firstOnly) return;
        }
    }
    for (GameObject* child : children_) {
        child->collectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    collectInChildren(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    collectInChildren(out, includeInactive, false);
    return out;
}

template <class T>
T* GameObject::getComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_) {
        if (T* t = o->getComponent<T>()) return t;
    }
    return nullptr;
}

template <class T>
T* Component::getComponent() const {
    return owner_ ? owner_->getComponent<T>() : nullptr;
}

}  // namespace th
