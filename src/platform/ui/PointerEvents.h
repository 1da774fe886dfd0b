// Pointer events on widgets. A component that wants them also derives from
// PointerHandler and overrides what it needs:
//
//   class MoveButton : public th::Component, public th::PointerHandler {
//   public:
//       void onPointerDown(const th::PointerEvent&) override { isPressed = true; }
//       void onPointerEnter(const th::PointerEvent&) override { isPressed = true; }
//       ...
//   };
//
// The pointer hits the topmost raycast-target graphic under it (drawing
// order: later canvases and later siblings first); the event goes to the
// handlers on that object and, where it has none, on its nearest ancestor
// with one. Enter and exit go to every handler object along the hit's
// ancestry that the pointer starts or stops being over. The mouse is
// pointer −1; touches use their finger ids. A touch enters when it begins
// and exits when it ends. Events are sent before update() each frame.
#pragma once

#include "platform/core/Math.h"

namespace th {

struct PointerEvent {
    int pointerId = -1;  // −1 the mouse, else the finger id
    Vec2 position;       // screen pixels, y up
    Vec2 pressPosition;  // where the press began
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void onPointerEnter(const PointerEvent&) {}
    virtual void onPointerExit(const PointerEvent&) {}
    virtual void onPointerDown(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent&) {}
    /// Released over the object it was pressed on.
    virtual void onPointerClick(const PointerEvent&) {}
    /// Every frame while pressed, wherever the pointer is.
    virtual void onDrag(const PointerEvent&) {}
};

}  // namespace th
