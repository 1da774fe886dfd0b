// PropTimer: fires a list of props one after another, each after its own
// delay, and fires a cancel prop whenever a key or button goes down, so a
// scripted sequence (the studio intro) can be skipped.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "ui/PropTrigger.h"

class PropTimer : public th::Component {
public:
    // --- fields, in data order ----------------------------------------------
    std::vector<th::Ref<PropTrigger>> triggers;  // props to fire, in order
    std::vector<float>
        delays;  // seconds of level time before triggers[i], counted from the previous firing (the first from the timer's start); one per trigger
    th::Ref<PropTrigger> triggerOnCancel;  // fired at every key, button or touch that goes down; may be empty
    float startTime = 0;                   // level time of the last firing (or of the timer's start), seconds
    bool ready = true;                     // the schedule may run; false when the two lists differ in length
    int atTrigger = 0;                     // index of the next prop to fire
    int lastPlayedTrigger = -1;            // index of the prop fired last; -1 before the first

    /// Checks that every trigger has a delay (else logs and never runs the
    /// schedule) and starts the clock.
    void start() override;
    /// Fires at most one due prop, then the cancel prop on a press.
    void update() override;
};
