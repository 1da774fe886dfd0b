// TarnholdCamera: the scrolling view of the defence map. Pushes move a goal
// point in steps of incSpeed, each allowed only while the view's edge in
// that direction has not yet passed the map's edge; every frame the view
// closes a part of the gap to the goal (speed x frame step of it), so it
// stands still while the game is frozen. The arrow keys push it.
//
// MenuTarnholdHUDMoveButton: an on-screen button of the defence HUD that
// pushes the camera once per frame while the pointer holds it (pressed on
// it, or merely over it).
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
    float speed = 7.5f;                    // share of the gap closed per second of frame step
    float incSpeed = 0.15f;                // how far one push moves the goal, world units

    /// One push of the goal; does nothing once the view's edge in that
    /// direction is past the map's edge, or without a map.
    void MoveUp();
    void MoveDown();
    void MoveLeft();
    void MoveRight();
    /// The push named by `direction`.
    void Move(CameraDirection direction);

    void start() override;
    /// Arrow keys (up, down, left, right; several may act), then following.
    void update() override;

private:
    /// Half the view's height and half its width, world units.
    th::Vec2 halfView() const;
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

    /// One push of the camera in moveDirection while pressed.
    void update() override;
};
