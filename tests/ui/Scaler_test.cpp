/*
 * Checks that a Scaler swings its object's scale between 0.9 and 1.1 on the sine of its phase,
 * atTime, and that two objects built alike do not share a phase.
 */
#include "ui/Scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "UiTestSupport.h"

namespace th::test {
namespace {

using ScalerTest = GameUiTest;

// A fixed step of phase per 1/60 s of real time, at 60 frames a second here.
TEST_F(ScalerTest, BreathesBetweenItsScalesOnTheFixedStepEvenWhileFrozen) {
    GameObject* o = build({{"name", "Star"}, {"components", {{{"type", "Scaler"}}}}});
    auto* s = o->getComponent<Scaler>();
    Time::setTimeScale(0);
    frame(1.0 / 60);
    const float first = s->atTime;
    // One step is 2 * 0.02 = 0.04, so the bounds admit a starting phase from 0 to 2.
    EXPECT_GE(first, 2 * 0.02f);
    EXPECT_LE(first, 2 + 2 * 0.02f);
    float lo = 10, hi = 0;
    // 200 steps of 0.04 move the phase by 8, more than a full turn (about 6.28), so lo and hi
    // reach both extremes from any starting phase.
    for (int i = 0; i < 200; ++i) {
        frame(1.0 / 60);
        const Vec3 k = o->transform().localScale();
        EXPECT_FLOAT_EQ(k.x, 0.9f + 0.2f * (std::sin(s->atTime) + 1) / 2);
        EXPECT_EQ(k.x, k.z);
        lo = std::min(lo, k.x);
        hi = std::max(hi, k.x);
    }
    EXPECT_NEAR(s->atTime - first, 200 * 2 * 0.02f, 1e-3f);
    EXPECT_NEAR(lo, 0.9f, 1e-3f);
    EXPECT_NEAR(hi, 1.1f, 1e-3f);
}

TEST_F(ScalerTest, LikeObjectsStartOutOfStep) {
    auto* a = build({{"name", "A"}, {"components", {{{"type", "Scaler"}}}}})->getComponent<Scaler>();
    auto* b = build({{"name", "B"}, {"components", {{{"type", "Scaler"}}}}})->getComponent<Scaler>();
    frame(0.02);
    EXPECT_NE(a->atTime, b->atTime);
}

}  // namespace
}  // namespace th::test
