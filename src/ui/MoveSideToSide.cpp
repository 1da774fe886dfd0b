#include "ui/MoveSideToSide.h"

#include "game/FrameRate.h"
#include "platform/core/Clock.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "ui/UiTypes.h"

TH_COMPONENT(MoveSideToSide) {
    type.field("speed", &MoveSideToSide::speed)
        .field("amount", &MoveSideToSide::amount)
        .field("atTime", &MoveSideToSide::atTime);
}

void MoveSideToSide::start() {
    const th::Vec3 p = transform().position();
    leftSidePos = p - th::Vec3{amount, 0, 0};
    rightSidePos = p + th::Vec3{amount, 0, 0};
    atTime = th::EffectRandom::range(0.0f, 2.0f);
}

void MoveSideToSide::update() {
    // A fixed step of phase per 1/60 s of real time, the pace this was
    // tuned at, so the swing keeps its speed at any frame rate and over a
    // frozen game.
    atTime += speed * th::Time::fixedStep() * game_time::tunedFrames(th::Time::unscaledFrameStep());
    transform().setPosition(th::lerp(leftSidePos, rightSidePos, ui_timing::swing(atTime)));
}
