/*
 * Pulses a control's scale while it is hovered or focused. Entering it takes the focus from its
 * siblings and restarts the phase; leaving turns the hover into focus, so update() carries on
 * without a jump.
 */
#include "ui/ScalerHover.h"

#include "platform/core/Clock.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "ui/UiTypes.h"

TH_COMPONENT(ScalerHover) {
    type.field("focus", &ScalerHover::focus)
        .field("speed", &ScalerHover::speed)
        .field("smallScale", &ScalerHover::smallScale)
        .field("largeScale", &ScalerHover::largeScale)
        .field("hovering", &ScalerHover::hovering)
        .field("atTime", &ScalerHover::atTime);
}

void ScalerHover::applyScale() {
    transform().setLocalScale(th::lerp(smallScaleVec, largeScaleVec, ui_timing::swing(atTime)));
}

void ScalerHover::start() {
    smallScaleVec = {smallScale, smallScale, smallScale};
    largeScaleVec = {largeScale, largeScale, largeScale};
    applyScale();
}

void ScalerHover::update() {
    // An idle control keeps the scale it last had; nothing returns it to the middle.
    if (!hovering && !focus) return;
    // Falling from 0, the sine goes negative first, so the control shrinks before it grows: with
    // the defaults from 1.0 towards 0.9.
    atTime -= speed * th::Time::unscaledFrameStep();
    applyScale();
}

void ScalerHover::onPointerEnter(const th::PointerEvent&) {
    // This clears the control's own focus too; `hovering` keeps it pulsing until the pointer
    // leaves.
    ResetFocus();
    hovering = true;
    atTime = 0;
    applyScale();
}

void ScalerHover::onPointerExit(const th::PointerEvent&) {
    hovering = false;
    focus = true;
}

void ScalerHover::ResetFocus() {
    // Hidden siblings lose their focus too, so a control shown again later
    // does not pulse next to the one touched last.
    th::GameObject* scope = gameObject()->parent() ? gameObject()->parent() : gameObject();
    // The search goes below direct siblings, and an object without a parent covers only itself and
    // its descendants.
    for (ScalerHover* h : scope->getComponentsInChildren<ScalerHover>(true)) h->focus = false;
}
