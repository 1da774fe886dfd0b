#include "pirates/TarnholdCamera.h"

#include "game/FrameRate.h"
#include "game/GamePlatform.h"
#include "pirates/TarnholdLevel.h"
#include "platform/core/Clock.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"

TH_COMPONENT(TarnholdCamera) {
    type.field("tarnholdLevel", &TarnholdCamera::tarnholdLevel)
        .field("moveTowards", &TarnholdCamera::moveTowards)
        .field("speed", &TarnholdCamera::speed)
        .field("incSpeed", &TarnholdCamera::incSpeed)
        .method("MoveUp", &TarnholdCamera::MoveUp)
        .method("MoveDown", &TarnholdCamera::MoveDown)
        .method("MoveLeft", &TarnholdCamera::MoveLeft)
        .method("MoveRight", &TarnholdCamera::MoveRight);
}

TH_COMPONENT(MenuTarnholdHUDMoveButton) {
    type.field("tarnholdCamera", &MenuTarnholdHUDMoveButton::tarnholdCamera)
        .field("moveDirection", &MenuTarnholdHUDMoveButton::moveDirection)
        .field("isPressed", &MenuTarnholdHUDMoveButton::isPressed);
}

// --- TarnholdCamera ------------------------------------------------------------------

void TarnholdCamera::start() {
    moveTowards = transform().position().xy();
    if (th::GameObject* map = th::world().findWithTag("PathFinder")) tarnholdLevel = map->getComponent<TarnholdLevel>();
}

// Returns the half width in x and the half height in y. A half height of 5 on a 1200 x 800 screen
// gives {7.5, 5}; a screen height of 0 gives a half width of 0 instead of a division by zero.
th::Vec2 TarnholdCamera::halfView() const {
    const float h = game_platform::cameraHalfHeight();
    const th::Vec2 screen = game_platform::screenSize();
    const float aspect = screen.y > 0 ? screen.x / screen.y : 0.0f;
    return {h * aspect, h};
}

// Each test is made before the push and is strict, so the view's edge may
// end up one push beyond the map's edge, and a map no larger than the view
// allows no push at all.
void TarnholdCamera::push(CameraDirection direction, float distance) {
    const TarnholdLevel* map = tarnholdLevel.get();
    if (!map) return;
    const th::Vec2 half = halfView();
    switch (direction) {
        case CameraDirection::Up:
            if (map->mapBounds.max().y > moveTowards.y + half.y) moveTowards.y += distance;
            break;
        case CameraDirection::Down:
            if (map->mapBounds.min().y < moveTowards.y - half.y) moveTowards.y -= distance;
            break;
        case CameraDirection::Left:
            if (map->mapBounds.min().x < moveTowards.x - half.x) moveTowards.x -= distance;
            break;
        case CameraDirection::Right:
            if (map->mapBounds.max().x > moveTowards.x + half.x) moveTowards.x += distance;
            break;
    }
}

void TarnholdCamera::MoveUp() { push(CameraDirection::Up, incSpeed); }
void TarnholdCamera::MoveDown() { push(CameraDirection::Down, incSpeed); }
void TarnholdCamera::MoveLeft() { push(CameraDirection::Left, incSpeed); }
void TarnholdCamera::MoveRight() { push(CameraDirection::Right, incSpeed); }
void TarnholdCamera::Move(CameraDirection direction) { push(direction, incSpeed); }

void TarnholdCamera::Hold(CameraDirection direction, float seconds) {
    // Real time, as a held push also moves the goal of a frozen game.
    push(direction, incSpeed * game_time::tunedFrames(seconds));
}

void TarnholdCamera::update() {
    const float held = th::Time::unscaledFrameStep();
    if (th::Input::key(th::Key::Up)) Hold(CameraDirection::Up, held);
    if (th::Input::key(th::Key::Down)) Hold(CameraDirection::Down, held);
    if (th::Input::key(th::Key::Left)) Hold(CameraDirection::Left, held);
    if (th::Input::key(th::Key::Right)) Hold(CameraDirection::Right, held);

    const th::Vec2 at = transform().position().xy();
    if (th::distance(at, moveTowards) > 0) {
        // The frame step is 0 while the game is frozen: the goal may move,
        // the view waits. speed / 60 of the gap in a frame of 1/60 s, the
        // same path over any number of shorter frames.
        const float share = game_time::approachShare(speed / game_time::kTunedFrameRate, th::Time::frameStep());
        const th::Vec2 next = at + (moveTowards - at) * share;
        transform().setPosition({next.x, next.y, 0});
    }
}

// --- MenuTarnholdHUDMoveButton --------------------------------------------------------

void MenuTarnholdHUDMoveButton::update() {
    if (!isPressed) return;
    if (TarnholdCamera* cam = tarnholdCamera.get()) cam->Hold(moveDirection, th::Time::unscaledFrameStep());
}
