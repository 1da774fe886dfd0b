// SceneFadeInOut: the scene fader. Every change of scene goes through it: it
// covers the screen with a colour that fades away when a scene starts, and
// fades the cover back in before it loads the next scene, fading the sound
// props out meanwhile. A next scene whose files are still downloading (the
// web build) keeps the screen covered until they are here.
//
// One fader lives for the whole run: the first one created becomes the
// instance and survives scene loads. Every scene carries a fader object of
// its own; when it is created it hands its start colour to the instance,
// makes it fade in again and removes its own scene object at once.
//
// The cover is the first UiImage in the fader's object and its descendants,
// on the first Canvas found there (full screen, drawn above everything).
// Fades run in the GUI pass on real time.
//
// Sections: fields, single instance, scene changes, hooks.
#pragma once

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "ui/PropTrigger.h"

namespace th {
class Canvas;
class UiImage;
}  // namespace th

class SceneFadeInOut : public PropTrigger {
public:
    // --- fields, in data order -------------------------------------------------
    th::Color startColor{0, 0, 0, 1};  // cover colour when a scene starts
    th::Color endColor{0, 0, 0, 1};    // colour the cover fades to before a scene ends
    float phaseStartTime = 0;          // when the present fade began, on phaseClock(), seconds
    float startDuration = 2;           // seconds of the fade-in
    float endDuration = 2;             // seconds of the fade-out, and of the sound props' fade-out
    bool sceneStarting = true;         // the fade-in is running
    bool sceneEnding = false;          // the fade-out is running
    bool changeLevel = true;           // the fade-out ends in a scene load (else in a new fade-in)
    bool sceneReady = false;           // the fade-in has finished and the scene is uncovered
    int switchToScene = 0;             // build index loaded at the end of the fade-out; -1: the next one

    // --- single instance ------------------------------------------------------------
    /// The surviving fader. When none is alive, the first fader in the loaded
    /// scenes becomes it (and survives scene loads). nullptr when there is none.
    static SceneFadeInOut* instance();

    // --- scene changes ----------------------------------------------------------------
    /// Fades the cover in over endDuration of real time, then loads build
    /// index `sceneNum` (-1: the scene after the active one) when
    /// `change_level`, or uncovers the same scene again otherwise. Ends a
    /// running fade-in at once; the sound props fade out over endDuration.
    void EndScene(bool change_level, int sceneNum);
    /// Moves on to the next scene: EndScene(true, -1), unless that fade-out already runs.
    void Trigger(th::GameObject* triggeredBy) override;
    bool getSceneStarting() const { return sceneStarting; }
    /// The cover's present colour (clear without a cover).
    th::Color coverColor() const;

    // --- hooks ----------------------------------------------------------------------------
    void awake() override;
    /// Runs the fade-in, then the fade-out, of this pass.
    void onGui() override;

private:
    void StartScene();
    void StartSceneFade();
    void EndSceneFade();
    /// Moves the cover a fraction of the remaining way to `target`.
    void fadeTowards(th::Color target, float duration);
    void requestLoad();
    int nextScene() const;  // the build index the fade-out leads to
    void readAheadNextScene() const;
    /// The clock of the present phase: the scene's real time while fading
    /// in (game/SceneClock.h), the run's while fading out.
    float phaseClock() const;
    bool nextSceneFilesHere() const;  // none of the next scene's files is still downloading
    th::UiImage* cover();
    th::Canvas* canvas();
    void setCoverColor(th::Color c);

    th::Ref<th::UiImage> cover_;
    th::Ref<th::Canvas> canvas_;
    bool loadRequested_ = false;  // the fade-out's load was asked for; cleared by the next fade-in
    int sceneBeforeLoad_ = 0;     // handle of the scene that was active when the load was asked for
};
