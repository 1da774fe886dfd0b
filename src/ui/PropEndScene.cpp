#include "ui/PropEndScene.h"

#include "game/Session.h"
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
    // The main menu: build index 1, or where the game manager says it is
    // (index 0 in the legacy menu's build list).
    const game::Session* session = game::currentSession();
    if (fader) fader->EndScene(true, session ? session->mainMenuScene() : 1);
}
