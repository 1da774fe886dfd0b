/*
 * Lets a cloud built at (3, 4, 5) drift for 200 frames and checks that it sways 0.9 either way
 * along x while y and z stay as they were.
 */
#include "ui/MoveSideToSide.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "UiTestSupport.h"

namespace th::test {
namespace {

using MoveSideToSideTest = GameUiTest;

TEST_F(MoveSideToSideTest, DriftsAroundWhereItStoodAndKeepsHeightAndDepth) {
    GameObject* o = build({{"name", "Cloud"}, {"position", {3, 4, 5}}, {"components", {{{"type", "MoveSideToSide"}}}}});
    auto* m = o->getComponent<MoveSideToSide>();
    frame(0.02);
    EXPECT_EQ(m->leftSidePos, Vec3(3 - 0.9f, 4, 5));
    EXPECT_EQ(m->rightSidePos, Vec3(3 + 0.9f, 4, 5));
    // Both bounds start outside the expected sweep of 2.1 to 3.9, so the first sample replaces
    // them.
    float lo = 10, hi = -10;
    for (int i = 0; i < 200; ++i) {
        frame(0.02);
        const Vec3 p = o->transform().position();
        EXPECT_FLOAT_EQ(p.y, 4);
        EXPECT_FLOAT_EQ(p.z, 5);
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
    }
    EXPECT_NEAR(lo, 2.1f, 1e-3f);
    EXPECT_NEAR(hi, 3.9f, 1e-3f);
}

}  // namespace
}  // namespace th::test
