// ScalerHover: makes a control pulse while the pointer is over it, and keeps
// the last control touched pulsing (focus) until another control under the
// same parent is entered. Menus set `focus` to make a control pulse without
// the pointer.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/PointerEvents.h"

class ScalerHover : public th::Component, public th::PointerHandler {
public:
    // --- fields, in data order -----------------------------------------------
    bool focus = false;       // pulse without the pointer (set by menus, or after the pointer leaves)
    float speed = 2;          // phase per second of unscaled frame step
    float smallScale = 0.9f;  // scale at the low end of the pulse
    float largeScale = 1.1f;  // scale at the high end
    bool hovering = false;    // the pointer is over the control
    float atTime = 0;         // phase; runs backwards from 0 while pulsing
    th::Vec3 smallScaleVec;   // smallScale on all axes, taken before the first frame
    th::Vec3 largeScaleVec;   // largeScale on all axes

    /// Stops a pulse from the pointer and puts the control back at its
    /// middle scale (phase 0); `focus` is left as it is.
    void rest();
    /// rest() on every ScalerHover under `root` (itself included, hidden
    /// ones too): a screen shown again starts with no control left
    /// mid-pulse from its last showing.
    static void restAllUnder(th::GameObject* root);

    void start() override;
    /// While hovering or focused: the phase falls by speed x unscaled frame
    /// step and the scale is applied; otherwise the control is at rest.
    void update() override;
    /// A control hidden mid-pulse comes back at rest, not frozen enlarged.
    void onDisable() override;
    void onPointerEnter(const th::PointerEvent&) override;
    void onPointerExit(const th::PointerEvent&) override;

private:
    /// Clears `focus` of every ScalerHover under this object's parent (this
    /// one included).
    void ResetFocus();
    void applyScale();
    bool started_ = false;  // the scale vectors are taken
};
