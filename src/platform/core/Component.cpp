#include "platform/core/Component.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace th {

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!owner_ || !owner_->activeInHierarchy() || owner_->loading_) return;
    if (enabled) {
        world().activateComponent(this);
    } else {
        world().deactivateComponent(this);
    }
}

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

RoutineHandle Component::startRoutine(Routine routine) { return world().startRoutine(this, std::move(routine)); }

void Component::stopAllRoutines() { world().stopRoutines(this); }

}  // namespace th
