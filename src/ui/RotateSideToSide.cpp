#include "ui/RotateSideToSide.h"

#include "game/FrameRate.h"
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
    leftRotate = {0, 0, -amount};
    rightRotate = {0, 0, amount};
    atTime = th::EffectRandom::range(0.0f, 2.0f);
}

void RotateSideToSide::update() {
    // A fixed step of phase per 1/60 s of real time, the pace this was
    // tuned at, so the swing keeps its speed at any frame rate and over a
    // frozen game.
    atTime += speed * th::Time::fixedStep() * game_time::tunedFrames(th::Time::unscaledFrameStep());
    transform().setEulerAngles(th::lerp(leftRotate, rightRotate, ui_timing::swing(atTime)));
}
