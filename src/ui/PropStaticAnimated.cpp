/*
 * Looks the animator up once in start(), replacing whatever the data put in `anim`, and plays its
 * state on each trigger while the reference still resolves.
 */
#include "ui/PropStaticAnimated.h"

#include "platform/anim/Animator.h"
#include "platform/core/TypeRegistry.h"

TH_COMPONENT(PropStaticAnimated) { type.base<PropTrigger>().field("anim", &PropStaticAnimated::anim); }

void PropStaticAnimated::start() { anim = getComponent<th::Animator>(); }

void PropStaticAnimated::Trigger(th::GameObject* triggeredBy) {
    PropTrigger::Trigger(triggeredBy);
    if (th::Animator* a = anim.get()) a->play("Idle");
}
