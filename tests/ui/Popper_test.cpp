/*
 * Checks a component that swells an object's scale and lets it settle back, driven frame by frame
 * through the UI test fixture. A pop is started either by StartPop, which also sets the speeds, or
 * by writing the state directly, which keeps the speeds already there. The tests then step frames
 * and read the state, its timer and the scale, on scaled and on unscaled time.
 */
#include "ui/Popper.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "UiTestSupport.h"

namespace th::test {
namespace {

class PopperTest : public GameUiTest {
protected:
    // Every object built here is named "Coin", so tests with several poppers must keep the
    // returned pointers.
    Popper* makePopper(bool scaled) {
        GameObject* o =
            build({{"name", "Coin"}, {"components", {{{"type", "Popper"}, {"fields", {{"useScaledTime", scaled}}}}}}});
        return o->getComponent<Popper>();
    }
};

TEST_F(PopperTest, StartPopSetsASlowerSettle) {
    Popper* p = makePopper(true);
    // Begins from the middle of a settle, so the checks below show that StartPop restarts a pop
    // already under way.
    p->stateTime = 0.7f;
    p->poppingState = Popper::PopperState::PopBack;
    p->StartPop(8);
    EXPECT_EQ(p->outSpeed, 8.0f);
    // A quarter of the speed passed in: 8 / 4 = 2.
    EXPECT_EQ(p->backSpeed, 2.0f);
    EXPECT_EQ(p->stateTime, 0.0f);
    EXPECT_EQ(p->poppingState, Popper::PopperState::PopOut);
}

TEST_F(PopperTest, SwellsInATenthAndSettlesInFourTenths) {
    Popper* p = makePopper(true);
    frame(0.02);
    EXPECT_EQ(p->transform().localScale(), Vec3(1, 1, 1));  // untouched until asked
    p->poppingState = Popper::PopperState::PopOut;
    float peak = 0;
    int framesOut = 0, framesBack = 0;
    // The cap of 40 frames (0.8 s) ends the loop even if the pop never finishes; about 25 are
    // expected.
    for (int i = 0; i < 40 && p->poppingState != Popper::PopperState::Nothing; ++i) {
        (p->poppingState == Popper::PopperState::PopOut ? framesOut : framesBack)++;
        frame(0.02);
        peak = std::max(peak, p->transform().localScale().x);
    }
    EXPECT_NEAR(peak, 1.25f, 1e-5f);
    EXPECT_NEAR(framesOut, 5, 1);
    EXPECT_NEAR(framesBack, 20, 1);
    EXPECT_EQ(p->poppingState, Popper::PopperState::Nothing);
    EXPECT_NEAR(p->transform().localScale().x, 1.0f, 1e-5f);
}

TEST_F(PopperTest, OnlyTheUnscaledPopperMovesWhileFrozen) {
    Popper* scaled = makePopper(true);
    Popper* unscaled = makePopper(false);
    Time::setTimeScale(0);
    scaled->StartPop(10);
    unscaled->StartPop(10);
    frame(0.02);
    frame(0.02);
    EXPECT_EQ(scaled->stateTime, 0.0f);
    EXPECT_EQ(scaled->transform().localScale(), Vec3(1, 1, 1));
    EXPECT_GT(unscaled->stateTime, 0.0f);
    EXPECT_GT(unscaled->transform().localScale().x, 1.0f);
}

// Unscaled, a pop steps a fixed step per 1/60 s of real time: with
// StartPop(10) it swells for 1/12 s and settles for 1/3 s at any frame rate.
TEST_F(PopperTest, AnUnscaledPopTakesTheSameTimeAtAnyFrameRate) {
    Time::setTimeScale(0);
    for (int rate : {60, 90, 120, 144}) {
        SCOPED_TRACE(rate);
        Popper* p = makePopper(false);
        frame(0);
        p->StartPop(10);
        int frames = 0;
        // At 60 frames per second the pop needs about 25 frames, at 144 about 60; the cap is two
        // seconds' worth.
        while (p->poppingState != Popper::PopperState::Nothing && frames < 2 * rate) {
            frame(1.0 / rate);
            ++frames;
        }
        // Each phase ends on the first frame that reaches its end.
        EXPECT_NEAR(frames / static_cast<double>(rate), 1.0 / 12 + 1.0 / 3, 2.01 / rate);
    }
}

}  // namespace
}  // namespace th::test
