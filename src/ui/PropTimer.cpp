#include "ui/PropTimer.h"

#include <cstddef>

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"

TH_COMPONENT(PropTimer) {
    type.field("triggers", &PropTimer::triggers)
        .field("delays", &PropTimer::delays)
        .field("triggerOnCancel", &PropTimer::triggerOnCancel)
        .field("startTime", &PropTimer::startTime)
        .field("ready", &PropTimer::ready)
        .field("atTrigger", &PropTimer::atTrigger)
        .field("lastPlayedTrigger", &PropTimer::lastPlayedTrigger);
}

void PropTimer::start() {
    if (triggers.size() != delays.size()) {
        th::logError("Incorrect amount of delays and triggers.");
        ready = false;
    }
    startTime = th::Time::levelTime();
}

void PropTimer::update() {
    const float now = th::Time::levelTime();
    // Both sizes are checked: `ready` is a data field and may be switched on
    // again over lists that do not match.
    const auto next = static_cast<std::size_t>(atTrigger);
    if (ready && atTrigger >= 0 && next < triggers.size() && next < delays.size() && now > startTime + delays[next]) {
        startTime = now;
        // A prop that has gone (destroyed with its object) is passed over:
        // the schedule keeps its timing for the props after it.
        if (PropTrigger* t = triggers[next].get()) t->Trigger(nullptr);
        lastPlayedTrigger = atTrigger;
        ++atTrigger;
    }
    if (th::Input::anyKeyDown()) {
        if (PropTrigger* cancel = triggerOnCancel.get()) cancel->Trigger(nullptr);
    }
}
