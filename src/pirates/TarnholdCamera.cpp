/*
 * Keeps a goal point apart from the view's own position: pushes change only moveTowards, and
 * update then eases the transform towards it. Pushes come from the arrow keys and from the button
 * component, which calls Move in its own update while isPressed is set. Edges are tested against
 * the goal, not the view, so a view that lags behind cannot let the goal run on. Without a map
 * every push is ignored, but the following still works.
 */
#include "pirates/TarnholdCamera.h"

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
void TarnholdCamera::MoveUp() {
    const TarnholdLevel* map = tarnholdLevel.get();
    // With a top edge at 10, a half height of 5 and a goal at 4.95, the push is allowed and leaves
    // the goal at 5.10; the next one is refused.
    if (map && map->mapBounds.max().y > moveTowards.y + halfView().y) moveTowards.y += incSpeed;
}

void TarnholdCamera::MoveDown() {
    const TarnholdLevel* map = tarnholdLevel.get();
    if (map && map->mapBounds.min().y < moveTowards.y - halfView().y) moveTowards.y -= incSpeed;
}

void TarnholdCamera::MoveLeft() {
    const TarnholdLevel* map = tarnholdLevel.get();
    if (map && map->mapBounds.min().x < moveTowards.x - halfView().x) moveTowards.x -= incSpeed;
}

void TarnholdCamera::MoveRight() {
    const TarnholdLevel* map = tarnholdLevel.get();
    if (map && map->mapBounds.max().x > moveTowards.x + halfView().x) moveTowards.x += incSpeed;
}

void TarnholdCamera::Move(CameraDirection direction) {
    switch (direction) {
        case CameraDirection::Up: MoveUp(); break;
        case CameraDirection::Down: MoveDown(); break;
        case CameraDirection::Left: MoveLeft(); break;
        case CameraDirection::Right: MoveRight(); break;
    }
}

void TarnholdCamera::update() {
    if (th::Input::key(th::Key::Up)) MoveUp();
    if (th::Input::key(th::Key::Down)) MoveDown();
    if (th::Input::key(th::Key::Left)) MoveLeft();
    if (th::Input::key(th::Key::Right)) MoveRight();

    const th::Vec2 at = transform().position().xy();
    // The clamp stops a long frame from overshooting: at speed 7.5, a step of 0.02 s closes 0.15
    // of the gap, while 0.2 s would give 1.5 and is cut to 1, landing on the goal.
    if (th::distance(at, moveTowards) > 0) {
        // The frame step is 0 while the game is frozen: the goal may move,
        // the view waits.
        const th::Vec2 next = at + (moveTowards - at) * th::clamp01(th::Time::frameStep() * speed);
        transform().setPosition({next.x, next.y, 0});
    }
}

// --- MenuTarnholdHUDMoveButton --------------------------------------------------------

void MenuTarnholdHUDMoveButton::update() {
    if (!isPressed) return;
    if (TarnholdCamera* cam = tarnholdCamera.get()) cam->Move(moveDirection);
}
