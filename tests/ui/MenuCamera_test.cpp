/*
 * Checks a camera mover that eases position and orthographic size together towards a target, and
 * can return to the home place recorded at start. The fixture builds the camera and runs one
 * frame; each test then starts a move and steps time by hand.
 */
#include "ui/MenuCamera.h"

#include <gtest/gtest.h>

#include "MenuTestSupport.h"
#include "platform/core/Clock.h"
#include "platform/draw/Camera.h"

namespace th::test {
namespace {

class MenuCameraTest : public MenuTest {
protected:
    // Steps of 0.125 s are exact in binary, so tests can land precisely on a move's duration.
    void SetUp() override {
        MenuTest::SetUp();
        buildObjects({menuCameraObject()});
        object = world().find("Main Camera");
        mover = object->getComponent<MenuCamera>();
        frame(0.125);  // the home place is taken before the first frame
    }
    Vec3 position() const { return object->transform().position(); }
    float size() const { return object->getComponent<Camera>()->orthographicSize; }

    GameObject* object = nullptr;
    MenuCamera* mover = nullptr;
};

TEST_F(MenuCameraTest, AMoveEasesAndLandsExactlyOnTheFirstFrameAfterItsDuration) {
    EXPECT_EQ(mover->homePos, Vec3(0, 0, -10));
    EXPECT_EQ(mover->homeSize, 5);
    mover->Goto({8, 4, -10}, 7, 0.5f);
    frame(0.125);  // t = 0.25: 15.625 % of the way
    EXPECT_NEAR(position().x, 8 * 0.15625f, 1e-4f);
    EXPECT_NEAR(size(), 5 + 2 * 0.15625f, 1e-4f);
    frame(0.125);
    frame(0.125);
    frame(0.125);  // exactly 0.5 s: not more
    EXPECT_FALSE(mover->done);
    frame(0.125);
    EXPECT_TRUE(mover->done);
    // Exact comparison works because the finished move sets the target itself, not an eased value
    // close to it.
    EXPECT_EQ(position(), Vec3(8, 4, -10));
    EXPECT_EQ(size(), 7);

    mover->Return(0.25f);
    for (int i = 0; i < 3; ++i) frame(0.125);
    EXPECT_EQ(position(), Vec3(0, 0, -10));
    EXPECT_EQ(size(), 5);
}

TEST_F(MenuCameraTest, ANewMoveStartsFromWhereTheCameraIsPartWay) {
    mover->Goto({8, 0, -10}, 9, 0.5f);
    frame(0.25);  // half-way: x 4, size 7
    // The second move runs from x 4 and size 7, so half-way gives x 2, y 3 and size 6.
    mover->Goto({0, 6, -10}, 5, 0.5f);
    EXPECT_NEAR(mover->fromPos.x, 4, 1e-4f);
    EXPECT_NEAR(mover->fromSize, 7, 1e-4f);
    frame(0.25);
    EXPECT_NEAR(position().x, 2, 1e-4f);
    EXPECT_NEAR(position().y, 3, 1e-4f);
    EXPECT_NEAR(size(), 6, 1e-4f);
}

TEST_F(MenuCameraTest, RealTimeMovesGoOnWhileTheGameIsFrozenAndLevelTimeOnesWait) {
    Time::setTimeScale(0);
    for (bool scaled : {false, true}) {
        SCOPED_TRACE(scaled);
        mover->useScaledTime = scaled;
        mover->Goto({2, 0, -10}, 5, 0.25f);
        frame(0.125);
        frame(0.125);
        frame(0.125);
        // The second pass also shows that Goto clears done, which the first pass left true.
        EXPECT_EQ(mover->done, !scaled);
        // Puts the camera back, as the real-time pass has moved it to x 2.
        object->transform().setPosition({0, 0, -10});
    }
    Time::setTimeScale(1);
}

}  // namespace
}  // namespace th::test
