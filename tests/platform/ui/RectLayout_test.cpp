// Rect layouts: the reference layout scaled to the window, and anchors.
#include <gtest/gtest.h>

#include "platform/draw/MediaSystem.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiTestSupport.h"

namespace th {
namespace {

class LayoutTest : public test::UiTest {};

void expectNear(Vec2 a, Vec2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
}

TEST_F(LayoutTest, ReferenceLayoutScalesToTheWindowAndPositionsSpeakPixels) {
    Canvas* c = canvas();
    EXPECT_FLOAT_EQ(c->scaleFactor(), 0.5f) << "1080 x 1920 onto 540 x 960";
    RectLayout* panel = widget("Panel", c->gameObject(), {400, 200}, {100, -50});
    RectLayout* inner = widget("Inner", panel->gameObject(), {0, 0});
    stretch(inner);
    inner->sizeDelta = {-20, -20};
    frame();
    // The window centre is (270, 480) and one unit is half a pixel, so the offset (100, -50) puts
    // the panel at (320, 455).
    expectNear(panel->position(), {320, 455});
    expectNear(panel->transform().position().xy(), {320, 455});
    UiRect r = inner->screenRect();
    // The panel's 200 x 100 px rectangle runs from (220, 405) to (420, 505); a size delta of -20
    // units takes 5 px off each side.
    expectNear(r.min, {225, 410});
    expectNear(r.max, {415, 500});

    panel->setPosition({100, 100});
    expectNear(panel->position(), {100, 100});
    // (100, 100) lies (-170, -380) px from the centre, and dividing by the scale 0.5 gives canvas
    // units.
    expectNear(panel->anchoredPosition, {-340, -760});
    // A position set on the transform (as a slide animation may) is taken over.
    panel->transform().setPosition({200, 300, 0});
    // The frame carries the transform's position into the layout, and the stretched child follows.
    frame();
    expectNear(panel->position(), {200, 300});
    expectNear(inner->screenRect().centre(), {200, 300});

    // Popped children scale with their transform.
    inner->transform().setLocalScale({0.5f, 0.5f, 1});
    frame();
    expectNear(inner->screenRect().size(), {95, 45});

    media().setScreenSize(1080, 1920, false);
    panel->anchoredPosition = {100, -50};
    frame();
    EXPECT_FLOAT_EQ(c->scaleFactor(), 1.0f);
    expectNear(panel->position(), {640, 910});
}

// Placements on the screen are kept from pass to pass while nothing above a
// widget moves; any move, scale or turn above it, or a pass it missed while
// hidden, places it again.
TEST_F(LayoutTest, HitsFollowEveryMoveAboveAWidget) {
    Canvas* c = canvas();
    RectLayout* panel = widget("Panel", c->gameObject(), {400, 400});
    RectLayout* button = widget("Button", panel->gameObject(), {100, 100}, {100, 0});
    button->gameObject()->addComponent<UiImage>();
    UiSystem& ui = media().ui();
    const auto hitAt = [&](Vec2 at) {
        GameObject* o = ui.hitTest(at);
        return o ? o->name : std::string("nothing");
    };
    frame();
    EXPECT_EQ(hitAt({320, 480}), "Button");

    panel->anchoredPosition = {0, 200};  // 100 pixels up
    frame();
    EXPECT_EQ(hitAt({320, 480}), "nothing");
    EXPECT_EQ(hitAt({320, 580}), "Button");

    button->gameObject()->setActive(false);
    panel->anchoredPosition = {0, -200};
    frame();
    frame();
    button->gameObject()->setActive(true);
    frame();
    EXPECT_EQ(hitAt({320, 380}), "Button") << "moved while hidden";

    panel->transform().setLocalScale({2, 2, 1});
    frame();
    EXPECT_EQ(hitAt({370, 380}), "Button") << "twice as far from the panel's centre";
    panel->transform().setLocalEulerAngles({0, 0, 90});
    frame();
    EXPECT_EQ(hitAt({270, 480}), "Button") << "turned a quarter round the panel's centre";
}

TEST_F(LayoutTest, AnchorsFollowTheParentEdges) {
    Canvas* c = canvas(0, false);  // one unit per pixel
    RectLayout* bar = widget("TopBar", c->gameObject(), {0, 40});
    bar->anchorMin = {0, 1};
    bar->anchorMax = {1, 1};
    bar->pivot = {0.5f, 1};
    RectLayout* corner = widget("Corner", c->gameObject(), {20, 20});
    corner->anchorMin = corner->anchorMax = {1, 0};
    corner->pivot = {1, 0};
    frame();
    UiRect r = bar->screenRect();
    // Both anchors sit on the top edge, so the width is the parent's 540 plus 0; the pivot at the
    // bar's top makes its height of 40 hang down to 920.
    expectNear(r.min, {0, 920});
    expectNear(r.max, {540, 960});
    expectNear(corner->screenRect().min, {520, 0});
}

// Expand: the canvas is at least the reference in both directions, so a
// layout made for 9:16 keeps its edges on every screen shape; the blend
// (matchWidthOrHeight 0.5) makes a tall phone's canvas narrower than the
// reference.
TEST_F(LayoutTest, ExpandKeepsTheReferenceInsideEveryScreenShape) {
    Canvas* c = canvas();
    c->screenMatchMode = ScreenMatchMode::Expand;
    const struct {
        int w, h;
        float scale;
    } cases[] = {{540, 960, 0.5f},          {540, 1200, 0.5f}, {390, 844, 390.0f / 1080}, {768, 1024, 1024.0f / 1920},
                 {844, 390, 390.0f / 1920}, {1080, 1920, 1.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.w) + "x" + std::to_string(k.h));
        media().setScreenSize(k.w, k.h, false);
        EXPECT_FLOAT_EQ(c->scaleFactor(), k.scale);
        const UiRect r = uiRectOf(*c->gameObject());
        EXPECT_GE(r.size().x, 1080 - 1e-2f);
        EXPECT_GE(r.size().y, 1920 - 1e-2f);
    }
    media().setScreenSize(540, 1200, false);
    c->screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    EXPECT_LT(uiRectOf(*c->gameObject()).size().x, 1080) << "the blend cuts a 20:9 phone's sides";
}

// fitSafeArea takes the anchors in the screen's safe area: a corner widget
// and a stretched bar keep clear of the insets, on any canvas scale.
TEST_F(LayoutTest, SafeAreaAnchorsKeepClearOfTheInsets) {
    Canvas* c = canvas();
    c->screenMatchMode = ScreenMatchMode::Expand;
    RectLayout* bar = widget("Bar", c->gameObject(), {0, 100});
    bar->anchorMin = {0, 1};
    bar->anchorMax = {1, 1};
    bar->pivot = {0.5f, 1};
    bar->fitSafeArea = true;
    RectLayout* corner = widget("Corner", c->gameObject(), {100, 100});
    corner->anchorMin = corner->anchorMax = corner->pivot = {1, 0};
    corner->fitSafeArea = true;
    RectLayout* plain = widget("Plain", c->gameObject(), {100, 100});
    plain->anchorMin = plain->anchorMax = plain->pivot = {1, 0};
    media().setScreenSize(540, 1200, false);  // 0.5 pixels a unit
    Screen::setSafeInsets({10, 60, 20, 40});
    frame();
    UiRect b = bar->screenRect();
    expectNear(b.min, {10, 1200 - 60 - 50});
    expectNear(b.max, {540 - 20, 1200 - 60});
    UiRect k = corner->screenRect();
    expectNear(k.max, {540 - 20, 40 + 50});
    expectNear(plain->screenRect().max, {540, 50});  // without the flag the screen's edges count
    // Insets larger than the screen leave a pixel, not an inside-out area.
    Screen::setSafeInsets({400, 0, 400, 0});
    const SafeInsets in = Screen::safeInsets();
    EXPECT_NEAR(in.left + in.right, 539, 1e-3f);
    EXPECT_FLOAT_EQ(in.left, in.right);
}

}  // namespace
}  // namespace th
