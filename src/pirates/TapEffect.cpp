/*
 * Stamps the level time in start; update destroys the object once the time is strictly later than
 * that plus destroyAfter.
 */
#include "pirates/TapEffect.h"

#include "platform/core/Clock.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

TH_COMPONENT(TapEffect) {
    type.field("destroyAfter", &TapEffect::destroyAfter).field("startTime", &TapEffect::startTime);
}

void TapEffect::start() { startTime = th::Time::levelTime(); }

void TapEffect::update() {
    if (th::Time::levelTime() > startTime + destroyAfter) th::destroy(gameObject());
}
