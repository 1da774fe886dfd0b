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
