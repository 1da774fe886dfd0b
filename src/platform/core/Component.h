// Component: the unit of game behaviour, attached to a GameObject and driven
// by the frame loop.
//
// Writing a component: derive from th::Component, override the hooks you
// need (public, as below), and describe its data fields and named operations
// once with TH_COMPONENT (see TypeRegistry.h). Hooks a class does not
// override cost nothing per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/core/Handle.h"
#include "platform/core/Routine.h"

namespace th {

class GameObject;
class Transform;
class Collider2D;
struct TypeInfo;

/// Bits naming the frame-loop hooks a component type overrides.
enum Hook : std::uint32_t {
    kHookStart = 1u << 0,
    kHookUpdate = 1u << 1,
    kHookLateUpdate = 1u << 2,
    kHookFixedUpdate = 1u << 3,
    kHookGui = 1u << 4,
    kHookTriggers = 1u << 5,  // onTriggerStay2D or onTriggerExit2D
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    // --- hooks, in the order the frame loop calls them -----------------
    /// Once, when the component is created on an active object (or when its
    /// object first becomes active). Fields from data are already set.
    virtual void awake() {}
    /// Every time the component becomes enabled on an active object.
    virtual void onEnable() {}
    /// Once, at the start of the first frame after creation, before the
    /// component's first fixed step or update.
    virtual void start() {}
    /// Every fixed step (paced by the scaled clock; none at time scale 0).
    virtual void fixedUpdate() {}
    /// Every frame.
    virtual void update() {}
    /// Every frame, after every update and routine.
    virtual void lateUpdate() {}
    /// Every frame, in the GUI pass (after late update, before drawing).
    virtual void onGui() {}
    /// When the component becomes disabled or its object inactive.
    virtual void onDisable() {}
    /// When the component or its object is destroyed (only if awake ran).
    virtual void onDestroy() {}
    /// Physics reports, during fixed steps: an overlap with a trigger area
    /// goes on (every step) or has ended.
    virtual void onTriggerStay2D(Collider2D& /*other*/) {}
    virtual void onTriggerExit2D(Collider2D& /*other*/) {}

    // --- access -----------------------------------------------------------
    GameObject* gameObject() const { return owner_; }
    Transform& transform() const;
    const TypeInfo* type() const { return type_; }
    /// The Hook bits of the hooks this component's type overrides.
    std::uint32_t hooks() const { return hooks_; }

    bool enabled() const { return enabled_; }
    /// Enables or disables the per-frame hooks; calls onEnable/onDisable.
    void setEnabled(bool enabled);
    /// Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    template <class T>
    T* getComponent() const;

    // --- resumable routines -----------------------------------------------
    /// Runs `routine` until its first suspension, then resumes it once per
    /// frame (after update) until it ends, the component is destroyed or
    /// its object is deactivated.
    RoutineHandle startRoutine(Routine routine);
    void stopAllRoutines();

private:
    friend class GameObject;
    friend class World;
    friend class SceneBuilder;
    friend class Engine;

    GameObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
    std::uint32_t hooks_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // onEnable ran without a matching onDisable
    bool destroyPending_ = false;
    std::size_t worldIndex_ = 0;
};

/// A count that grows whenever a component is attached, removed, enabled or
/// disabled, or an object moves to another parent. What is cached about an
/// object's components, parents or children stays valid while it is equal.
std::uint64_t structureVersion();
namespace detail {
void structureChanged();
}

/// The hooks a component type overrides, found at compile time: if T
/// overrides update(), &T::update names T (or a base between T and
/// Component), not Component.
template <class T>
constexpr std::uint32_t hookMaskOf() {
    std::uint32_t mask = 0;
    if constexpr (!std::is_same_v<decltype(&T::start), void (Component::*)()>) mask |= kHookStart;
    if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) mask |= kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>) mask |= kHookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>) mask |= kHookFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::onGui), void (Component::*)()>) mask |= kHookGui;
    using Report = void (Component::*)(Collider2D&);
    if constexpr (!std::is_same_v<decltype(&T::onTriggerStay2D), Report> ||
                  !std::is_same_v<decltype(&T::onTriggerExit2D), Report>)
        mask |= kHookTriggers;
    return mask;
}

}  // namespace th
