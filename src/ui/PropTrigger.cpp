#include "ui/PropTrigger.h"

#include "platform/core/Clock.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "ui/SceneFadeInOut.h"

TH_COMPONENT(PropTrigger) { type.method("Trigger", &PropTrigger::TriggerFromData); }

TH_COMPONENT(PropTriggerOnce) {
    type.field("target", &PropTriggerOnce::target)
        .field("delay", &PropTriggerOnce::delay)
        .field("skippable", &PropTriggerOnce::skippable)
        .field("fired", &PropTriggerOnce::fired);
}

void PropTrigger::Trigger(th::GameObject* /*triggeredBy*/) {}

void PropTriggerOnce::start() { startTime_ = th::Time::realTime(); }

void PropTriggerOnce::update() {
    if (fired) return;
    // Real time: scenes such as the intro may be frozen at time scale 0.
    const bool due = th::Time::realTime() > startTime_ + delay;
    if (!due && !(skippable && th::Input::anyKeyDown())) return;
    fired = true;
    // A fader named in the scene may have been a copy that removed itself
    // in favour of the surviving fader.
    PropTrigger* t = target.get();
    if (!t) t = SceneFadeInOut::instance();
    if (t) t->Trigger(nullptr);
}
