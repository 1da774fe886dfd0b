#include "ui/PropEndScene.h"

#include "platform/core/TypeRegistry.h"
#include "ui/SceneFadeInOut.h"

TH_COMPONENT(PropEndScene) { type.base<PropTrigger>().field("sceneFader", &PropEndScene::sceneFader); }

void PropEndScene::Trigger(th::GameObject* triggeredBy) {
    PropTrigger::Trigger(triggeredBy);
    // A scene's own fader object removes itself when an earlier scene's
    // fader survives, so the reference set in the scene is often empty by
    // the time the prop fires: the surviving fader does the work then.
    SceneFadeInOut* fader = sceneFader.get();
    if (!fader) fader = SceneFadeInOut::instance();
    if (fader) fader->EndScene(true, 1);
}
