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
    started_ = true;
    applyScale();
}

void ScalerHover::rest() {
    hovering = false;
    atTime = 0;
    // Before the first frame the scale vectors are not taken yet and the
    // object still has its own scale.
    if (started_) applyScale();
}

void ScalerHover::onDisable() { rest(); }

void ScalerHover::restAllUnder(th::GameObject* root) {
    if (!root) return;
    for (ScalerHover* h : root->getComponentsInChildren<ScalerHover>(true)) h->rest();
}

void ScalerHover::update() {
    if (!hovering && !focus) {
        // A pulse stopped by a menu (focus cleared) or by another control
        // would otherwise freeze the control at whatever size it had.
        if (atTime != 0) rest();
        return;
    }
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
