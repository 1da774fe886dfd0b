#include "ui/Scaler.h"

#include "game/FrameRate.h"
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
    smallScaleVec = {smallScale, smallScale, smallScale};
    largeScaleVec = {largeScale, largeScale, largeScale};
    // A random phase per component, so that like objects do not pulse in step.
    atTime = th::EffectRandom::range(0.0f, 2.0f);
}

void Scaler::update() {
    // A fixed step of phase per 1/60 s of real time, the pace this was
    // tuned at, so the swing keeps its speed at any frame rate and over a
    // frozen game.
    atTime += speed * th::Time::fixedStep() * game_time::tunedFrames(th::Time::unscaledFrameStep());
    transform().setLocalScale(th::lerp(smallScaleVec, largeScaleVec, ui_timing::swing(atTime)));
}
