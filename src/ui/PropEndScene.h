// PropEndScene: a prop that returns to the main menu (build index 1) through
// the scene fader when triggered.
#pragma once

#include "platform/core/Handle.h"
#include "ui/PropTrigger.h"

class SceneFadeInOut;

class PropEndScene : public PropTrigger {
public:
    th::Ref<SceneFadeInOut> sceneFader;  // set in the scene; empty or gone: the surviving fader

    /// Fades out and loads build index 1.
    void Trigger(th::GameObject* triggeredBy) override;
};
