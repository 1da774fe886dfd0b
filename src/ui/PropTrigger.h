// PropTrigger: base of the scripted props, components that do one thing
// when triggered (the scene fader, sound props, the end-of-scene prop...).
#pragma once

#include "platform/core/Component.h"

namespace th {
class GameObject;
}

class PropTrigger : public th::Component {
public:
    /// Does the prop's one thing; `triggeredBy` may be nullptr (callers in
    /// the game pass none). The base version does nothing.
    virtual void Trigger(th::GameObject* triggeredBy);

    /// Trigger(nullptr): the target of the named operation "Trigger", for
    /// buttons, events and messages bound in data.
    void TriggerFromData() { Trigger(nullptr); }
};

/// Fires a prop once: after `delay` seconds of real time, or at the first
/// key, button or touch that goes down, whichever comes first. A stand-in
/// for timed sequences in scenes that only need to move on: with no target
/// (or one that is gone) it triggers the scene fader, which loads the next
/// scene.
class PropTriggerOnce : public th::Component {
public:
    th::Ref<PropTrigger> target;  // the prop to fire; empty: the scene fader
    float delay = 2;              // seconds of real time after the first frame
    bool skippable = true;        // a key, button or touch fires it early
    bool fired = false;           // it has fired

    void start() override;
    void update() override;

private:
    float startTime_ = 0;  // real time of the first frame
};
