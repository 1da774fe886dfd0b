#include "ui/Popper.h"

#include "game/FrameRate.h"
#include "platform/core/Clock.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"

TH_ENUM_NAMES(Popper::PopperState, "Nothing", "PopOut", "PopBack");

TH_COMPONENT(Popper) {
    type.field("poppingState", &Popper::poppingState)
        .field("stateTime", &Popper::stateTime)
        .field("popScale", &Popper::popScale)
        .field("outSpeed", &Popper::outSpeed)
        .field("backSpeed", &Popper::backSpeed)
        .field("useScaledTime", &Popper::useScaledTime)
        .method("StartPop", &Popper::StartPop);
}

void Popper::StartPop(float _speed) {
    stateTime = 0;
    outSpeed = _speed;
    // A speed of 10 gives 2.5 here: about 0.1 s out and 0.4 s back.
    backSpeed = _speed * 0.25f;
    poppingState = PopperState::PopOut;
}

void Popper::update() {
    if (poppingState == PopperState::Nothing) return;
    // Unscaled, a fixed step per 1/60 s of real time (the pace it was tuned
    // at): it keeps popping over a frozen game, at the same speed at any
    // frame rate.
    const float step = useScaledTime ? th::Time::frameStep()
                                     : th::Time::fixedStep() * game_time::tunedFrames(th::Time::unscaledFrameStep());
    const bool out = poppingState == PopperState::PopOut;
    stateTime += step * (out ? outSpeed : backSpeed);
    const float u = th::clamp01(stateTime);
    const float k = out ? 1 + (popScale - 1) * u : popScale + (1 - popScale) * u;
    transform().setLocalScale({k, k, k});
    if (stateTime >= 1) {
        poppingState = out ? PopperState::PopBack : PopperState::Nothing;
        stateTime = 0;
    }
}
