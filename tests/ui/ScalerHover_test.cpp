#include "ui/ScalerHover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "UiTestSupport.h"

namespace th::test {
namespace {

class ScalerHoverTest : public GameUiTest {
protected:
    void SetUp() override {
        GameUiTest::SetUp();
        // Two sibling buttons on a canvas; A on the left half, B on the right.
        GameObject* canvas = build(
            {{"name", "Canvas"},
             {"components", {{{"type", "Canvas"}}}},
             {"children",
              {{{"name", "A"},
                {"components",
                 {{{"type", "RectLayout"}, {"fields", {{"anchoredPosition", {-270, 0}}, {"sizeDelta", {400, 400}}}}},
                  {{"type", "UiImage"}},
                  {{"type", "ScalerHover"}}}}},
               {{"name", "B"},
                {"components",
                 {{{"type", "RectLayout"}, {"fields", {{"anchoredPosition", {270, 0}}, {"sizeDelta", {400, 400}}}}},
                  {{"type", "UiImage"}},
                  {{"type", "ScalerHover"}}}}}}}});
        a = canvas->transform().find("A")->gameObject().getComponent<ScalerHover>();
        b = canvas->transform().find("B")->gameObject().getComponent<ScalerHover>();
    }
    void pointerAt(Vec2 p) {
        InputFrame in;
        in.mousePosition = p;
        frame(0.02, in);
    }
    static float scale(ScalerHover* h) { return h->transform().localScale().x; }

    ScalerHover* a = nullptr;
    ScalerHover* b = nullptr;
    // With the canvas centre at (540, 960), the offsets of -270 and 270 give x 270 and 810. The
    // squares span y 760 to 1160, so kNowhere misses both.
    static constexpr Vec2 kOverA{270, 960}, kOverB{810, 960}, kNowhere{540, 100};
};

TEST_F(ScalerHoverTest, ThePulseFollowsTheLastControlTouched) {
    pointerAt(kNowhere);
    EXPECT_FLOAT_EQ(scale(a), 1.0f);  // half-way between 0.9 and 1.1 before any pointer
    EXPECT_FLOAT_EQ(scale(b), 1.0f);

    pointerAt(kOverA);
    EXPECT_TRUE(a->hovering);
    EXPECT_LT(scale(a), 1.0f);  // the phase runs backwards: it shrinks first
    pointerAt(kOverA);
    pointerAt(kNowhere);  // leaving keeps it pulsing
    EXPECT_FALSE(a->hovering);
    EXPECT_TRUE(a->focus);
    const float before = scale(a);
    pointerAt(kNowhere);
    EXPECT_NE(scale(a), before);

    pointerAt(kOverB);
    EXPECT_FALSE(a->focus);
    EXPECT_TRUE(b->hovering);
    for (int i = 0; i < 5; ++i) pointerAt(kOverB);
    EXPECT_FLOAT_EQ(scale(a), 1.0f);  // A is back at rest, not frozen mid-pulse
    EXPECT_NE(scale(b), 1.0f);
}

// However a pulse ends, the control comes back at its middle scale: another
// control touched (the focus moves), the control hidden under the pointer
// (no exit comes), or its screen shown again.
TEST_F(ScalerHoverTest, APulseStoppedAnyWayLeavesTheControlAtRest) {
    const std::vector<std::pair<const char*, std::function<void()>>> stops = {
        {"another control touched", [this] { pointerAt(kOverA); }},
        {"hidden", [this] { b->gameObject()->setActive(false); }},
        {"screen shown again", [this] { ScalerHover::restAllUnder(b->gameObject()->parent()); }},
    };
    for (const auto& [name, stop] : stops) {
        SCOPED_TRACE(name);
        pointerAt(kNowhere);
        b->gameObject()->setActive(true);
        for (int i = 0; i < 400 && scale(b) < 1.05f; ++i) pointerAt(kOverB);
        ASSERT_GT(scale(b), 1.05f);  // well into the large half
        stop();
        EXPECT_FALSE(b->hovering);
        if (b->gameObject()->activeSelf()) pointerAt(kOverA);
        EXPECT_FLOAT_EQ(scale(b), 1.0f);
        EXPECT_EQ(b->atTime, 0.0f);
    }
}

TEST_F(ScalerHoverTest, AFocusSetByAMenuPulsesWithoutThePointer) {
    // Neither button has focus in this frame, so the phase is still zero when the menu's focus is
    // set below.
    pointerAt(kNowhere);
    b->focus = true;
    Time::setTimeScale(0);  // the pulse runs on unscaled time
    pointerAt(kNowhere);
    // The phase runs back by 2 a second: one 0.02 s frame gives -0.04 and a scale of about 0.996.
    EXPECT_FLOAT_EQ(b->atTime, -2 * 0.02f);
    EXPECT_FLOAT_EQ(scale(b), 0.9f + 0.2f * (std::sin(-0.04f) + 1) / 2);
    EXPECT_FLOAT_EQ(scale(a), 1.0f);
}

}  // namespace
}  // namespace th::test
