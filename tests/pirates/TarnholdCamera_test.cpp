// The defence camera: pushes by arrow keys and HUD buttons, the goal
// stopping one push past the map's edge, a map no larger than the view,
// following by the frame step (so not while frozen), and the move buttons
// held through real pointer events.
#include <gtest/gtest.h>

#include "PiratesTestSupport.h"
#include "pirates/TarnholdCamera.h"
#include "platform/draw/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/UiGraphic.h"

namespace pirates_test {
namespace {

class TarnholdCameraTest : public MapTest {
protected:
    /// A map of `width` x `height` units centred on the origin, viewed by a
    /// camera of half-height 5 on the 540 x 960 headless screen (half-width
    /// 2.8125).
    void makeRig(float width, float height) {
        map = makeMap(drawn("Sea", {0, 0, 0}, width, height), 16);
        th::GameObject* o = make("Main Camera");
        o->tag = "MainCamera";
        o->addComponent<th::Camera>()->orthographicSize = 5;
        cam = o->addComponent<TarnholdCamera>();
        step();
    }
    static th::InputFrame holding(std::initializer_list<th::Key> keys) {
        th::InputFrame in;
        for (th::Key k : keys) in.keysHeld.set(static_cast<std::size_t>(k));
        return in;
    }
    /// Holds `keys` for `frames` frames of 1/60 s (one push each).
    void hold(std::initializer_list<th::Key> keys, int frames, double dt = 1.0 / 60) {
        for (int i = 0; i < frames; ++i) frame(dt, holding(keys));
    }
    th::Vec3 view() const { return cam->transform().position(); }

    TarnholdLevel* map = nullptr;
    TarnholdCamera* cam = nullptr;
};

TEST_F(TarnholdCameraTest, StartTakesTheMapAndTheGoalWhereTheViewStands) {
    makeRig(18, 18);
    EXPECT_EQ(cam->tarnholdLevel.get(), map);
    EXPECT_EQ(cam->moveTowards, (th::Vec2{0, 0}));
    EXPECT_FLOAT_EQ(cam->speed, 7.5f);
    EXPECT_FLOAT_EQ(cam->incSpeed, 0.15f);
}

// On an 18 x 18 map each push is allowed while the view's edge is short of
// the map's edge (9), so the goal stops within one push past 9 - half view.
TEST_F(TarnholdCameraTest, ArrowKeysPushTheGoalUntilTheViewPassesTheMapEdge) {
    struct Case {
        th::Key key;
        th::Vec2 axis;  // the direction pushed
        float halfView;
    };
    for (const Case& c : {Case{th::Key::Up, {0, 1}, 5}, Case{th::Key::Down, {0, -1}, 5},
                          Case{th::Key::Left, {-1, 0}, 2.8125f}, Case{th::Key::Right, {1, 0}, 2.8125f}}) {
        SCOPED_TRACE(th::keyName(c.key));
        makeRig(18, 18);
        hold({c.key}, 1);
        EXPECT_NEAR(th::dot(cam->moveTowards, c.axis), 0.15f, 1e-5f) << "one push per 1/60 s";
        hold({c.key}, 200);
        const float reached = th::dot(cam->moveTowards, c.axis);
        EXPECT_GE(reached, 9 - c.halfView);
        EXPECT_LT(reached, 9 - c.halfView + 0.15f);
        EXPECT_NEAR(th::dot(cam->moveTowards, {c.axis.y, c.axis.x}), 0, 1e-6f) << "the other axis stays";
        EXPECT_NEAR(th::dot(view().xy(), c.axis), reached, 1e-3f) << "the view has closed on the goal";
        EXPECT_EQ(view().z, 0);
        th::destroyImmediate(cam->gameObject());
        th::destroyImmediate(map->gameObject());
    }
}

TEST_F(TarnholdCameraTest, AMapNoLargerThanTheViewAllowsNoPush) {
    makeRig(5, 10);  // as tall as the view, narrower
    hold({th::Key::Up, th::Key::Down, th::Key::Left, th::Key::Right}, 1);
    cam->MoveUp();
    cam->MoveDown();
    cam->MoveLeft();
    cam->MoveRight();
    hold({}, 10);
    EXPECT_EQ(cam->moveTowards, (th::Vec2{0, 0}));
    EXPECT_EQ(view(), (th::Vec3{0, 0, 0}));
}

TEST_F(TarnholdCameraTest, UpKeyAndADownButtonInOneFrameCancel) {
    makeRig(18, 18);
    auto* button = make("Down Button")->addComponent<MenuTarnholdHUDMoveButton>();
    button->tarnholdCamera = cam;
    button->moveDirection = CameraDirection::Down;
    button->isPressed = true;
    hold({th::Key::Up}, 5);
    EXPECT_NEAR(cam->moveTowards.y, 0, 1e-6f);
    button->isPressed = false;
    hold({th::Key::Up}, 5);
    EXPECT_NEAR(cam->moveTowards.y, 0.75f, 1e-5f);
}

TEST_F(TarnholdCameraTest, TheViewFollowsByTheFrameStepAndWaitsWhileFrozen) {
    makeRig(18, 18);
    cam->moveTowards = {4, 2};
    frame(1.0 / 60);
    // 7.5 / 60 = 1/8 of the gap in one frame at 60 frames per second.
    EXPECT_NEAR(view().x, 0.5f, 1e-4f);
    EXPECT_NEAR(view().y, 0.25f, 1e-4f);

    th::Time::setTimeScale(0);
    const th::Vec3 frozen = view();
    hold({th::Key::Right}, 10);
    EXPECT_NEAR(cam->moveTowards.x, 5.5f, 1e-4f) << "pushes still move the goal";
    EXPECT_EQ(view(), frozen);
    th::Time::setTimeScale(1);
    frame(1.0 / 60);
    EXPECT_GT(view().x, frozen.x);

    cam->transform().setPosition({0, 0, -10});
    frame(1.0 / 60);
    EXPECT_EQ(view().z, 0) << "following puts the view at z 0";
}

// A held key pushes 0.15 per 1/60 s and the view closes 1/8 of the gap per
// 1/60 s at every screen rate: after half a second the goal and the view
// stand where they stand at 60 frames a second.
TEST_F(TarnholdCameraTest, AHeldPushAndTheFollowingKeepTheirPaceAtAnyFrameRate) {
    float viewAt60 = 0;
    for (int rate : {60, 90, 120, 144}) {
        SCOPED_TRACE(rate);
        makeRig(18, 18);
        hold({th::Key::Right}, rate / 2, 1.0 / rate);
        EXPECT_NEAR(cam->moveTowards.x, 4.5f, 1e-3f);
        if (rate == 60) viewAt60 = view().x;
        // The goal moves in steps of a frame, so the view trails it by up to
        // half a 1/60 s push more or less.
        EXPECT_NEAR(view().x, viewAt60, 0.075f);
        th::destroyImmediate(cam->gameObject());
        th::destroyImmediate(map->gameObject());
    }
    EXPECT_GT(viewAt60, 2.0f);
}

// A move button on a canvas, held by the pointer: a press or mere hovering
// holds it, a release or leaving lets go; a touch holds it while it lasts.
TEST_F(TarnholdCameraTest, AMoveButtonPushesWhileThePointerHoldsIt) {
    makeRig(18, 18);
    th::GameObject* canvasObject = make("HUD");
    canvasObject->addComponent<th::Canvas>();
    th::GameObject* o = th::world().create("Right", canvasObject);
    o->addComponent<th::RectLayout>()->sizeDelta = {200, 200};  // 100 px square at the screen centre
    o->addComponent<th::UiImage>();
    auto* button = o->addComponent<MenuTarnholdHUDMoveButton>();
    button->tarnholdCamera = cam;
    button->moveDirection = CameraDirection::Right;
    step();

    const th::Vec2 on{270, 480}, off{20, 20};
    auto mouse = [&](th::Vec2 at, bool held, bool pressed, bool released) {
        th::InputFrame in;
        in.mousePosition = at;
        in.mouseHeld[0] = held;
        in.mousePressed[0] = pressed;
        in.mouseReleased[0] = released;
        frame(kStep, in);
    };
    mouse(on, false, false, false);
    EXPECT_TRUE(button->isPressed) << "hovering holds the button";
    const float afterEnter = cam->moveTowards.x;
    EXPECT_GT(afterEnter, 0);
    mouse(off, false, false, false);
    EXPECT_FALSE(button->isPressed);
    mouse(off, false, false, false);
    EXPECT_EQ(cam->moveTowards.x, afterEnter) << "let go: no more pushes";

    mouse(on, true, true, false);
    EXPECT_TRUE(button->isPressed);
    mouse(on, false, false, true);
    EXPECT_FALSE(button->isPressed) << "released over the button";

    th::InputFrame touch;
    mouse(off, false, false, false);
    touch.mousePosition = off;
    touch.touches.push_back({3, th::TouchPhase::Began, on});
    frame(kStep, touch);
    EXPECT_TRUE(button->isPressed);
    touch.touches[0].phase = th::TouchPhase::Stationary;
    frame(kStep, touch);
    EXPECT_TRUE(button->isPressed);
    touch.touches[0].phase = th::TouchPhase::Ended;
    frame(kStep, touch);
    EXPECT_FALSE(button->isPressed) << "a touch lets go when it ends";

    // A button hidden while held lets go.
    button->isPressed = true;
    o->setActive(false);
    EXPECT_FALSE(button->isPressed);
}

}  // namespace
}  // namespace pirates_test
