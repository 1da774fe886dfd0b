/*
 * Registers the named operation and gives derived props an empty action to call first.
 */
#include "ui/PropTrigger.h"

#include "platform/core/TypeRegistry.h"

TH_COMPONENT(PropTrigger) { type.method("Trigger", &PropTrigger::TriggerFromData); }

void PropTrigger::Trigger(th::GameObject* /*triggeredBy*/) {}
