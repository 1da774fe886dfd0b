// PropAudio: a sound prop. Triggering it plays the clip of the sound source
// on its object; the scene fader fades it out while a scene ends.
#pragma once

#include "platform/core/Handle.h"
#include "ui/PropTrigger.h"

namespace th {
class SoundSource;
}

class PropAudio : public PropTrigger {
public:
    float startVolume = 1;       // the source's volume before the prop's first frame
    bool fadeOut = false;        // a fade-out is running
    float fadeOutStartTime = 0;  // level time the fade-out began, seconds
    float fadeOutDuration = 0;   // seconds of the fade-out

    /// Plays the sound source's clip.
    void Trigger(th::GameObject* triggeredBy) override;
    /// Fades the volume from startVolume to 0 over `duration` seconds of
    /// level time (so it stands still while the game is frozen).
    void StartFadeOut(float duration);

    void start() override;
    void update() override;

private:
    th::Ref<th::SoundSource> source_;  // the sound source on the prop's object, taken before the first frame
};
