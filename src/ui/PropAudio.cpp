/*
 * Plays the object's sound source on a trigger and can lower its volume to silence. StartFadeOut
 * only records the timing; update computes the volume from startVolume, which start takes from the
 * source.
 */
#include "ui/PropAudio.h"

#include "platform/core/Clock.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/sound/SoundSource.h"
#include "ui/UiTypes.h"

TH_COMPONENT(PropAudio) {
    type.base<PropTrigger>()
        .field("startVolume", &PropAudio::startVolume)
        .field("fadeOut", &PropAudio::fadeOut)
        .field("fadeOutStartTime", &PropAudio::fadeOutStartTime)
        .field("fadeOutDuration", &PropAudio::fadeOutDuration)
        .method("StartFadeOut", &PropAudio::StartFadeOut);
}

void PropAudio::start() {
    source_ = getComponent<th::SoundSource>();
    if (th::SoundSource* s = source_.get()) startVolume = s->volume;
}

void PropAudio::Trigger(th::GameObject* triggeredBy) {
    PropTrigger::Trigger(triggeredBy);
    if (th::SoundSource* s = source_.get()) s->play();
}

void PropAudio::StartFadeOut(float duration) {
    fadeOutDuration = duration;
    fadeOutStartTime = th::Time::levelTime();
    // The fade begins at startVolume, whatever the source's present volume; calling this again
    // restarts it from there.
    fadeOut = true;
}

void PropAudio::update() {
    if (!fadeOut) return;
    th::SoundSource* s = source_.get();
    if (!s) return;
    const float elapsed = th::Time::levelTime() - fadeOutStartTime;
    // Computed from the elapsed time, not step by step: a quarter of the way through, a
    // startVolume of 0.8 gives 0.6.
    s->volume = startVolume * (1 - th::clamp01(ui_timing::fraction(elapsed, fadeOutDuration)));
    // Once the time is past, the volume is set to exactly 0 and update stops touching the source.
    if (th::Time::levelTime() > fadeOutStartTime + fadeOutDuration) {
        s->volume = 0;
        fadeOut = false;
    }
}
