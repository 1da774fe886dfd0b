/*
 * Holds the structure version counter and a component's enabled switch, and hands activation and
 * routines on to WorldInternal together with the component concerned.
 */
#include "platform/core/Component.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/core/World_internal.h"

namespace th {
namespace {
// Starting at 1 makes it differ from a cached version initialised to 0.
std::uint64_t structureCount = 1;  // the engine runs on one thread
}

std::uint64_t structureVersion() { return structureCount; }

void detail::structureChanged() { ++structureCount; }

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    detail::structureChanged();
    // The flag and the version have already changed here; with no owner, or one that is inactive
    // or loading, no activation call follows.
    if (!owner_ || !owner_->activeInHierarchy() || owner_->loading_) return;
    if (enabled) {
        detail::WorldInternal::activateComponent(world(), this);
    } else {
        detail::WorldInternal::deactivateComponent(world(), this);
    }
}

// A component without an owner gives false, whatever its flag.
bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

RoutineHandle Component::startRoutine(Routine routine) {
    return detail::WorldInternal::startRoutine(world(), this, std::move(routine));
}

void Component::stopAllRoutines() { detail::WorldInternal::stopRoutines(world(), this); }

}  // namespace th
