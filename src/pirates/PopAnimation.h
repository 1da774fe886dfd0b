// The pop-in, stay and pop-out stages shared by the score pop-up and the
// wave banner. Each stage sets the scale and the alpha from the time since
// its start; a stage that ends starts the next one in the same frame, which
// still sees the elapsed time read at the start of the frame.
#pragma once

#include "platform/core/Clock.h"
#include "platform/core/Math.h"

/// Scale and alpha a pop stage gives this frame.
struct PopLook {
    float scale = 0;
    float alpha = 0;
};

/// Runs stage `stage` (0 pop-in, 1 stay, 2 pop-out) and every stage it
/// hands over to in this frame. `fx` has the fields popInDuration,
/// stayDuration, popOutDuration, popInScale, stayScale, popOutScale and
/// startTime (restamped at each hand-over); `elapsed` is level time minus
/// startTime at the start of the frame. Returns the stage reached (3: done).
template <class Fx>
int runPopStages(Fx& fx, int stage, float elapsed, PopLook& look) {
    const float now = th::Time::levelTime();
    // The alpha of every stage follows the pop-in time: the stay and the
    // pop-out fade within their first popInDuration seconds.
    const float in = th::clamp01(elapsed / fx.popInDuration);
    auto handOver = [&](float duration) {
        if (!(now > fx.startTime + duration)) return false;
        ++stage;
        fx.startTime = now;
        return true;
    };
    if (stage == 0) {
        look = {fx.popInScale * in, in};
        if (!handOver(fx.popInDuration)) return stage;
    }
    if (stage == 1) {
        look = {th::lerp(fx.popInScale, fx.stayScale, th::clamp01((now - fx.startTime) / fx.stayDuration)),
                th::lerp(1.0f, 0.85f, in)};
        if (!handOver(fx.stayDuration)) return stage;
    }
    if (stage == 2) {
        look = {th::lerp(fx.stayScale, fx.popOutScale, th::clamp01((now - fx.startTime) / fx.popOutDuration)),
                th::lerp(0.85f, 0.5f, in)};
        handOver(fx.popOutDuration);
    }
    return stage;
}
