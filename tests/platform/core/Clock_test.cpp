// The clock: level time, fixed-step pacing, time scale and capture rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "CoreTestSupport.h"
#include "platform/core/Clock.h"
#include "platform/core/TypeRegistry.h"

namespace th::test {
namespace {

class StepCounter : public Component {
public:
    int fixedSteps = 0;
    std::vector<float> fixedTimes;
    void fixedUpdate() override {
        ++fixedSteps;
        fixedTimes.push_back(Time::levelTime());
    }
};

TEST(Clock, FixedStepsFollowTheScaledClock) {
    struct Case {
        float scale;
        double dt;
        int frames;
        int steps;
        float levelTime;
    } cases[] = {
        {1, 0.05, 10, 25, 0.5f},       // 0.5 s of play: 25 steps of 0.02
        {1, 0.016, 125, 100, 2.0f},    // drift-free over many odd frames
        {0, 0.05, 10, 0, 0.0f},        // frozen: no level time, no steps
        {0.5f, 0.04, 10, 10, 0.2f},    // half speed: half the steps
        {1, 2.0, 1, 16, 1.0f / 3.0f},  // a long hitch is capped at a third of a second
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " dt " << c.dt);
        Clock clock;
        clock.setTimeScale(c.scale);
        int steps = 0;
        for (int f = 0; f < c.frames; ++f) {
            clock.beginFrame(c.dt);
            while (clock.nextFixedStep()) ++steps;
            clock.endFixedSteps();
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_NEAR(clock.levelTime(), c.levelTime, 1e-5f);
        EXPECT_NEAR(clock.realTime(), c.dt * c.frames, 1e-5);
        EXPECT_EQ(clock.frameNumber(), c.frames);
    }
}

TEST(Clock, EveryPerFrameReaderGetsOneCappedDelta) {
    // A stall, a clock jump of 8 h, a tab back from a night in the
    // background, a replay's "dt": 1e9 or 1e300, and what is not a delta.
    struct Case {
        double dt;
        double realTime;  // after the frame: the gap, at most a day
    } cases[] = {{2.0, 2.0},
                 {8 * 3600.0, 8 * 3600.0},
                 {1e9, 86400},
                 {1e300, 86400},
                 {std::numeric_limits<double>::infinity(), 86400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dt);
        Clock clock;
        clock.setTimeScale(4);
        clock.beginFrame(c.dt);
        EXPECT_NEAR(clock.unscaledFrameStep(), 1.0f / 3, 1e-6f);
        EXPECT_NEAR(clock.frameStep(), 1.0f / 3, 1e-6f);
        EXPECT_EQ(clock.realTimePrecise(), c.realTime);
    }
    for (double dt : {-1.0, std::numeric_limits<double>::quiet_NaN()}) {
        Clock clock;
        clock.beginFrame(dt);
        EXPECT_EQ(clock.unscaledFrameStep(), 0.0f);
        EXPECT_EQ(clock.realTimePrecise(), 0.0);
    }
}

TEST(Clock, CaptureFrameRateReplacesTheRealDelta) {
    Clock clock;
    clock.setCaptureFrameRate(30);
    for (int f = 0; f < 30; ++f) clock.beginFrame(f % 2 ? 0.5 : 0.001);  // wildly varying real time
    EXPECT_NEAR(clock.levelTime(), 1.0f, 1e-5f);
    EXPECT_NEAR(clock.unscaledFrameStep(), 1.0f / 30, 1e-7f);
}

class ClockEngineTest : public EngineTest {};

TEST_F(ClockEngineTest, LevelTimeInsideAFixedStepReadsTheFixedClock) {
    auto* counter = world().create("Counter")->addComponent<StepCounter>();
    frame(0.05);  // frame clock 0.05: steps at 0.02 and 0.04
    ASSERT_EQ(counter->fixedTimes.size(), 2u);
    EXPECT_NEAR(counter->fixedTimes[0], 0.02f, 1e-6f);
    EXPECT_NEAR(counter->fixedTimes[1], 0.04f, 1e-6f);
    EXPECT_NEAR(Time::levelTime(), 0.05f, 1e-6f);

    Time::setTimeScale(0);
    frames(20, 0.05);
    EXPECT_EQ(counter->fixedSteps, 2) << "no fixed steps while frozen";
    EXPECT_NEAR(Time::levelTime(), 0.05f, 1e-6f);
    EXPECT_NEAR(Time::realTime(), 1.05f, 1e-5f) << "real time goes on";
}

TEST(ClockDeathTest, StepsMustBePositiveAndTimeNeedsAnEngine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Clock(0.0), "the fixed step is seconds per step and must be above 0");
    EXPECT_DEATH(Clock(0.02, -1.0), "the frame-step cap is seconds and must be above 0");
    EXPECT_DEATH(Time::levelTime(), "create the Engine before any component reads the time");
}

}  // namespace
}  // namespace th::test
