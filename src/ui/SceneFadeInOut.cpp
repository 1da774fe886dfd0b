#include "ui/SceneFadeInOut.h"

#include <string>

#include "game/FrameRate.h"
#include "game/SceneClock.h"
#include "game/SingleInstance.h"
#include "platform/core/Clock.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiGraphic.h"
#include "ui/PropAudio.h"
#include "ui/UiTypes.h"

TH_COMPONENT(SceneFadeInOut) {
    type.base<PropTrigger>()
        .field("startColor", &SceneFadeInOut::startColor)
        .field("endColor", &SceneFadeInOut::endColor)
        .field("phaseStartTime", &SceneFadeInOut::phaseStartTime)
        .field("startDuration", &SceneFadeInOut::startDuration)
        .field("endDuration", &SceneFadeInOut::endDuration)
        .field("sceneStarting", &SceneFadeInOut::sceneStarting)
        .field("sceneEnding", &SceneFadeInOut::sceneEnding)
        .field("changeLevel", &SceneFadeInOut::changeLevel)
        .field("sceneReady", &SceneFadeInOut::sceneReady)
        .field("switchToScene", &SceneFadeInOut::switchToScene);
}

// --- single instance -------------------------------------------------------------

namespace {
using Single = game::SingleInstance<SceneFadeInOut>;
}  // namespace

SceneFadeInOut* SceneFadeInOut::instance() { return Single::find(Single::Found::KeptAcrossLoads); }

void SceneFadeInOut::awake() {
    if (!Single::claim(*this)) {
        // A later scene's copy: it only hands over its start colour. Its
        // object goes at once, so nothing in the new scene finds it.
        SceneFadeInOut* survivor = Single::kept();
        survivor->startColor = startColor;
        th::world().destroyImmediate(gameObject());
        survivor->setCoverColor(survivor->startColor);
        survivor->StartScene();
        return;
    }
    setCoverColor(startColor);
    StartScene();
}

// --- cover -----------------------------------------------------------------------------

th::UiImage* SceneFadeInOut::cover() {
    if (!cover_) cover_ = gameObject()->getComponentInChildren<th::UiImage>(true);
    return cover_.get();
}

th::Canvas* SceneFadeInOut::canvas() {
    if (!canvas_) canvas_ = gameObject()->getComponentInChildren<th::Canvas>(true);
    return canvas_.get();
}

th::Color SceneFadeInOut::coverColor() const {
    const th::UiImage* c = cover_.get();
    return c ? c->color : th::Color::clear();
}

void SceneFadeInOut::setCoverColor(th::Color c) {
    if (th::UiImage* img = cover()) img->color = c;
}

void SceneFadeInOut::fadeTowards(th::Color target, float duration) {
    th::UiImage* img = cover();
    if (!img) return;
    // A pass of 1/60 s goes a fraction of the remaining way that grows from
    // 0 to 1 / (10 duration) over the phase; a pass of any other length goes
    // as far as that many 1/60 s passes would, so the fade looks the same at
    // any frame rate.
    const float t = th::clamp01(ui_timing::fraction(phaseClock() - phaseStartTime, 10 * duration * duration));
    img->color = th::lerp(img->color, target, game_time::approachShare(t, th::Time::unscaledFrameStep()));
}

// --- scene changes ------------------------------------------------------------------------

float SceneFadeInOut::phaseClock() const {
    // The fade-in runs on the scene's own clock, which starts with the scene
    // (the same times in a replay of the scene as in the session it came
    // from); the fade-out outlasts its scene, so it runs on the run's.
    return sceneEnding ? th::Time::realTime() : game::sceneRealTime();
}

void SceneFadeInOut::StartScene() {
    sceneStarting = true;
    sceneEnding = false;
    phaseStartTime = phaseClock();
    sceneReady = false;
    loadRequested_ = false;
}

void SceneFadeInOut::EndScene(bool change_level, int sceneNum) {
    sceneReady = false;
    changeLevel = change_level;
    sceneStarting = false;
    sceneEnding = true;
    phaseStartTime = phaseClock();
    switchToScene = sceneNum;
    if (change_level) readAheadNextScene();
    for (PropAudio* prop : th::findObjectsOfType<PropAudio>()) prop->StartFadeOut(endDuration);
}

void SceneFadeInOut::Trigger(th::GameObject* triggeredBy) {
    PropTrigger::Trigger(triggeredBy);
    // A fade-out to the next scene that is already running is left alone:
    // starting it again (every key press of a skipped intro triggers the
    // fader) would put the load off by a whole fade each time.
    if (sceneEnding && changeLevel && switchToScene == -1) return;
    EndScene(true, -1);
}

void SceneFadeInOut::StartSceneFade() {
    fadeTowards(th::Color::clear(), startDuration);
    if (phaseClock() > phaseStartTime + startDuration) {
        sceneReady = true;
        setCoverColor(th::Color::clear());
        if (th::Canvas* c = canvas()) c->setEnabled(false);
        sceneStarting = false;
    }
}

void SceneFadeInOut::EndSceneFade() {
    if (th::Canvas* c = canvas()) c->setEnabled(true);
    fadeTowards(endColor, endDuration);
    if (!(phaseClock() > phaseStartTime + endDuration)) return;
    if (changeLevel) {
        // Still covered while the next scene's files are downloading.
        if (!loadRequested_ && !nextSceneFilesHere()) return;
        requestLoad();  // the cover keeps the colour the passes reached
    } else {
        StartScene();
    }
}

int SceneFadeInOut::nextScene() const {
    return switchToScene == -1 ? th::world().activeSceneBuildIndex() + 1 : switchToScene;
}

void SceneFadeInOut::readAheadNextScene() const {
    // The fade-out gives the workers time to decode what the next scene shows.
    // What the fading scene has not shown goes first, to make room.
    const th::World& w = th::world();
    const int target = nextScene();
    if (target >= 0 && target < static_cast<int>(w.buildList().size()))
        th::Resources::prepareScene(w.buildList()[static_cast<std::size_t>(target)]);
}

bool SceneFadeInOut::nextSceneFilesHere() const {
    const th::World& w = th::world();
    const int target = nextScene();
    if (target < 0 || target >= static_cast<int>(w.buildList().size())) return true;  // the load says why
    return th::Resources::filesHere(w.buildList()[static_cast<std::size_t>(target)]);
}

void SceneFadeInOut::requestLoad() {
    th::World& w = th::world();
    if (loadRequested_) {
        // The fade-out stays in its end phase until the next scene's fader
        // object restarts the fade-in. Asking again would load the scene a
        // second time; if the load has run (or failed) and no fader object
        // came with it, nothing would ever uncover the screen, so uncover it.
        if (!w.sceneLoadPending()) {
            // A scene that failed to load leaves the old one active (the
            // loader said why); the player goes on where they were.
            if (w.activeScene().handle == sceneBeforeLoad_) {
                th::logWarning("scene fader: the next scene did not load; uncovering scene \"" + w.activeScene().name +
                               "\" again");
            } else {
                th::logWarning("scene fader: scene \"" + w.activeScene().name +
                               "\" has no fader object of its own; uncovering it");
            }
            StartScene();
        }
        return;
    }
    loadRequested_ = true;
    sceneBeforeLoad_ = w.activeScene().handle;
    w.loadScene(nextScene());  // refused while another load is pending; that one brings the next fader
}

// --- hooks ----------------------------------------------------------------------------------

void SceneFadeInOut::onGui() {
    if (sceneStarting) StartSceneFade();
    if (sceneEnding) EndSceneFade();
}
