// TarnholdCamera: the scrolling view of the defence map. Pushes move a goal
// point in steps of incSpeed, each allowed only while the view's edge in
// that direction has not yet passed the map's edge; the view closes on the
// goal as a per-frame share of the gap tuned at 60 frames a second
// (speed / 60 of it a frame, followed on the frame step), so it stands
// still while the game is frozen. The arrow keys push it.
//
// A held key or button pushes at one push per 1/60 s of real time (9 world
// units a second with the defaults) whatever the frame rate, and also while
// the game is frozen.
//
// MenuTarnholdHUDMoveButton: an on-screen button of the defence HUD that
// pushes the camera while the pointer holds it (pressed on it, or merely
// over it).
#pragma once

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/ui/PointerEvents.h"

class TarnholdLevel;

/// Which way a push moves the view.
enum class CameraDirection : std::int32_t { Up = 0, Down = 1, Left = 2, Right = 3 };

TH_ENUM_NAMES(CameraDirection, "Up", "Down", "Left", "Right");

class TarnholdCamera : public th::Component {
public:
    // --- fields, in data order ------------------------------------------------
    th::Ref<TarnholdLevel> tarnholdLevel;  // the map (object tagged "PathFinder"), found at start
    th::Vec2 moveTowards;                  // goal point of the view; the object's (x, y) at start
    float speed = 7.5f;                    // per second: speed / 60 of the gap is closed in a 1/60 s frame
    float incSpeed = 0.15f;                // how far one push moves the goal, world units

    /// One push of the goal; does nothing once the view's edge in that
    /// direction is past the map's edge, or without a map.
    void MoveUp();
    void MoveDown();
    void MoveLeft();
    void MoveRight();
    /// The push named by `direction`.
    void Move(CameraDirection direction);
    /// A held push over a frame of `seconds` of real time: one push's
    /// distance per 1/60 s, allowed or refused as one push.
    void Hold(CameraDirection direction, float seconds);

    void start() override;
    /// Arrow keys (up, down, left, right; several may act), then following.
    void update() override;

private:
    /// Half the view's height and half its width, world units.
    th::Vec2 halfView() const;
    /// Moves the goal `distance` towards `direction` if the map allows a push.
    void push(CameraDirection direction, float distance);
};

class MenuTarnholdHUDMoveButton : public th::Component, public th::PointerHandler {
public:
    // --- fields, in data order ------------------------------------------------
    th::Ref<TarnholdCamera> tarnholdCamera;               // the camera to push
    CameraDirection moveDirection = CameraDirection::Up;  // which way this button pushes
    bool isPressed = false;                               // the pointer holds the button

    void onPointerDown(const th::PointerEvent&) override { isPressed = true; }
    void onPointerEnter(const th::PointerEvent&) override { isPressed = true; }
    void onPointerUp(const th::PointerEvent&) override { isPressed = false; }
    void onPointerExit(const th::PointerEvent&) override { isPressed = false; }
    /// A hidden or switched-off button lets go, so it cannot stay held.
    void onDisable() override { isPressed = false; }

    /// While pressed, the camera is held pushed in moveDirection.
    void update() override;
};
