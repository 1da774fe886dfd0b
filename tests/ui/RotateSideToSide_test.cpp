/*
 * Rocks a sign for 200 frames and checks that z swings between -15 and 15 degrees, while the
 * starting turn of 30 about x is dropped.
 */
#include "ui/RotateSideToSide.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "UiTestSupport.h"

namespace th::test {
namespace {

using RotateSideToSideTest = GameUiTest;

TEST_F(RotateSideToSideTest, RocksBetweenMinusAndPlusFifteenDegreesOverridingOtherTurns) {
    GameObject* o =
        build({{"name", "Sign"}, {"rotation", {30, 0, 90}}, {"components", {{{"type", "RotateSideToSide"}}}}});
    float lo = 360, hi = -360;
    for (int i = 0; i < 200; ++i) {
        frame(0.02);
        const Vec3 e = o->transform().eulerAngles();
        EXPECT_NEAR(e.x, 0, 1e-3f);
        EXPECT_NEAR(e.y, 0, 1e-3f);
        // Folds angles above 180 into negative ones, so that 345 counts as -15.
        const float z = e.z > 180 ? e.z - 360 : e.z;
        lo = std::min(lo, z);
        hi = std::max(hi, z);
    }
    EXPECT_NEAR(lo, -15, 0.05f);
    EXPECT_NEAR(hi, 15, 0.05f);
}

}  // namespace
}  // namespace th::test
