// Rect layouts: the reference layout scaled to the window, and anchors.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace th
