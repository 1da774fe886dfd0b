// PropStaticAnimated: a prop that starts its object's animation, the
// state "Idle" of the animation controller on the same object.
#pragma once

#include "platform/core/Handle.h"
#include "ui/PropTrigger.h"

namespace th {
class Animator;
}

class PropStaticAnimated : public PropTrigger {
public:
    th::Ref<th::Animator> anim;  // the animation controller on the prop's object, taken before the first frame

    /// Switches `anim` to its state "Idle" (nothing without a controller).
    void Trigger(th::GameObject* triggeredBy) override;

    void start() override;
};
