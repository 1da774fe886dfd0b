/*
 * Rocks the object by a running phase: start() fixes the two end angles and a random phase, then
 * update() advances the phase and blends between the angles along a sine.
 */
#include "ui/RotateSideToSide.h"

#include "platform/core/Clock.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "ui/UiTypes.h"

TH_COMPONENT(RotateSideToSide) {
    type.field("speed", &RotateSideToSide::speed)
        .field("amount", &RotateSideToSide::amount)
        .field("atTime", &RotateSideToSide::atTime);
}

void RotateSideToSide::start() {
    // Taken once, so a later change of `amount` does not reach the swing.
    leftRotate = {0, 0, -amount};
    rightRotate = {0, 0, amount};
    atTime = th::Random::range(0.0f, 2.0f);
}

void RotateSideToSide::update() {
    atTime += speed * th::Time::fixedStep();
    // With amount 15, a swing of 0.5 gives 0 degrees and 1 gives +15.
    transform().setEulerAngles(th::lerp(leftRotate, rightRotate, ui_timing::swing(atTime)));
}
