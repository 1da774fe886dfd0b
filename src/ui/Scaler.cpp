/*
 * Pulses the object's size by a running phase: start() turns the two scales into vectors and picks
 * a random phase, then update() advances the phase and blends between the vectors along a sine.
 */
#include "ui/Scaler.h"

#include "platform/core/Clock.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "ui/UiTypes.h"

TH_COMPONENT(Scaler) {
    type.field("speed", &Scaler::speed)
        .field("smallScale", &Scaler::smallScale)
        .field("largeScale", &Scaler::largeScale)
        .field("atTime", &Scaler::atTime);
}

void Scaler::start() {
    // Taken once, so a later change of either scale has no effect.
    smallScaleVec = {smallScale, smallScale, smallScale};
    largeScaleVec = {largeScale, largeScale, largeScale};
    // A random phase per component, so that like objects do not pulse in step.
    atTime = th::Random::range(0.0f, 2.0f);
}

void Scaler::update() {
    atTime += speed * th::Time::fixedStep();
    // With the default scales, phase 0 gives swing 0.5 and so scale 1.0.
    transform().setLocalScale(th::lerp(smallScaleVec, largeScaleVec, ui_timing::swing(atTime)));
}
