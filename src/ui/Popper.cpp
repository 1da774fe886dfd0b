/*
 * Runs a two-phase scale pulse: StartPop resets the progress and both rates, then update carries
 * it from PopOut through PopBack to Nothing. The scale is computed from the progress alone, so a
 * restart midway begins again from 1.
 */
#include "ui/Popper.h"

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
    // The fixed step is a constant the time scale does not touch, so an
    // unscaled popper keeps popping over a frozen game.
    const float step = useScaledTime ? th::Time::frameStep() : th::Time::fixedStep();
    const bool out = poppingState == PopperState::PopOut;
    stateTime += step * (out ? outSpeed : backSpeed);
    const float u = th::clamp01(stateTime);
    // With popScale 1.25 and u at 0.5, both phases give 1.125.
    const float k = out ? 1 + (popScale - 1) * u : popScale + (1 - popScale) * u;
    transform().setLocalScale({k, k, k});
    // Tested after the clamped scale is applied, so each phase ends exactly on its final scale.
    if (stateTime >= 1) {
        poppingState = out ? PopperState::PopBack : PopperState::Nothing;
        stateTime = 0;
    }
}
