#include "ui/AnimatedPanel.h"

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/draw/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectLayout.h"

namespace th::test {
namespace {

// Panels built here start moving on their own unless the fields set animateAtStart to false, and a
// move takes one second unless duration is given.
class AnimatedPanelTest : public GameUiTest {
protected:
    /// A panel with two children (one with a child of its own) and the
    /// given panel fields.
    AnimatedPanel* makePanel(const Json& fields) {
        // Child 0 is A and child 1 is B; Inner sits one level deeper, so a test can tell direct
        // children from deeper descendants.
        GameObject* o = build({{"name", "Panel"},
                               {"components", {{{"type", "AnimatedPanel"}, {"fields", fields}}}},
                               {"children", {{{"name", "A"}}, {{"name", "B"}, {"children", {{{"name", "Inner"}}}}}}}});
        return o->getComponent<AnimatedPanel>();
    }
    // Reads x alone, so a change to y or z scale would go unnoticed here.
    static float childScale(AnimatedPanel* p, int i) { return p->transform().child(i)->localScale().x; }
};

void expectNear(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

// Left and Right are minus and plus one screen width and keep the origin's y. Bottom is minus one
// height and Top one and a half heights (1920 * 1.5 = 2880), both keeping the origin's x. Center
// is its own opposite.
TEST(AnimatedPanelPlaces, OnAPortraitScreen) {
    const Vec2 origin{540, 960};
    const struct {
        SlidePos pos;
        Vec2 place;
        SlidePos opposite;
    } cases[] = {
        {SlidePos::Bottom, {540, -1920}, SlidePos::Top},  {SlidePos::Top, {540, 2880}, SlidePos::Bottom},
        {SlidePos::Right, {1080, 960}, SlidePos::Left},   {SlidePos::Left, {-1080, 960}, SlidePos::Right},
        {SlidePos::Center, {540, 960}, SlidePos::Center},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.pos));
        EXPECT_EQ(AnimatedPanel::place(c.pos, origin, 1080, 1920), c.place);
        EXPECT_EQ(AnimatedPanel::opposite(c.pos), c.opposite);
    }
}

TEST_F(AnimatedPanelTest, PlacesFollowTheScreenAtTheMomentOfTheCall) {
    Screen::setResolution(1081, 1921, false);
    AnimatedPanel* p = makePanel({{"slidePos", "Center"}, {"animateAtStart", false}});
    EXPECT_EQ(p->originPos, Vec2(540, 960));  // whole-pixel halves of an odd size
    expectNear(p->position(), {540, 960});
    // The origin stays as worked out on the old screen while the screen size is read afresh: Top
    // keeps x 540 but takes y 800 * 1.5 = 1200, and Left keeps y 960 but takes x -600.
    Screen::setResolution(600, 800, false);
    EXPECT_EQ(p->placeOf(SlidePos::Top), Vec2(540, 1200));
    EXPECT_EQ(p->placeOf(SlidePos::Left), Vec2(-600, 960));
}

TEST_F(AnimatedPanelTest, SlidesInFromTheBottomWithTheEaseAndLeavesThroughTheTop) {
    AnimatedPanel* p = makePanel({{"slidePos", "Bottom"}});
    expectNear(p->position(), {540, -1920});
    EXPECT_FALSE(p->isReady());

    // 3t² − 2t³: 15.625 % of the way at a quarter, half at a half.
    frame(0.25);
    // The trip is 2880 pixels, from -1920 up to 960, so a quarter of the time covers 450 of them
    // and gives y -1470.
    expectNear(p->position(), {540, -1920 + 2880 * 0.15625f});
    frame(0.25);
    expectNear(p->position(), {540, -480});
    frame(0.25);
    // Quarter seconds add up exactly in binary, so the elapsed time equals the duration here; the
    // move ends only once the duration is exceeded, hence the extra short frame.
    frame(0.25);  // exactly the duration: not over yet
    EXPECT_FALSE(p->isReady());
    frame(0.01);
    EXPECT_TRUE(p->isReady());
    EXPECT_TRUE(p->isInView());
    EXPECT_EQ(p->slidePos, SlidePos::Center);
    expectNear(p->position(), {540, 960});

    // Leaving continues in the direction of arrival: a panel that came from the bottom goes to the
    // top. The pass back in from the top then flips the next exit to the bottom.
    p->StartSlide();
    EXPECT_EQ(p->slideToPos, SlidePos::Top);
    runFor(1.05);
    EXPECT_EQ(p->slidePos, SlidePos::Top);
    EXPECT_FALSE(p->isInView());
    expectNear(p->position(), {540, 2880});

    // In again from the top, out again through the bottom.
    p->StartSlide();
    runFor(1.05);
    p->StartSlide();
    EXPECT_EQ(p->slideToPos, SlidePos::Bottom);
}

TEST_F(AnimatedPanelTest, InAndOutToggleWhateverSideIsAsked) {
    AnimatedPanel* p = makePanel({{"slidePos", "Bottom"}, {"duration", 0.5}});
    runFor(0.55);
    ASSERT_EQ(p->slidePos, SlidePos::Center);

    p->AnimateIn();  // resting at the centre: goes out, opposite to where it came from
    EXPECT_EQ(p->slideToPos, SlidePos::Top);
    runFor(0.55);
    EXPECT_EQ(p->slidePos, SlidePos::Top);

    p->AnimateOut(SlidePos::Bottom);  // resting off-screen: comes in
    EXPECT_EQ(p->slideToPos, SlidePos::Center);
    runFor(0.55);
    EXPECT_TRUE(p->isInView());

    AnimatedPanel* q = makePanel({{"slidePos", "Bottom"}, {"duration", 0.5}});
    runFor(0.55);
    // The requested Left is ignored, since the exit is again the side opposite the entry.
    q->SlideOut(SlidePos::Left);
    EXPECT_EQ(q->slideToPos, SlidePos::Top);
}

// slidePos keeps the starting side until a move ends, so restarting half-way, at about x 810, goes
// back to x 1080 instead of carrying on from there.
TEST_F(AnimatedPanelTest, ANewStartJumpsToTheRestingPlace) {
    AnimatedPanel* p = makePanel({{"slidePos", "Right"}});
    frame(0.5);
    EXPECT_GT(p->position().x, 540.0f);
    EXPECT_LT(p->position().x, 1080.0f);
    p->StartSlide();
    expectNear(p->position(), {1080, 960});
}

TEST_F(AnimatedPanelTest, PopsTheDirectChildrenOnly) {
    AnimatedPanel* p = makePanel({{"panelAnim", "Pop"}, {"animateAtStart", false}});
    EXPECT_EQ(childScale(p, 0), 0.0f);
    EXPECT_EQ(childScale(p, 1), 0.0f);
    EXPECT_EQ(p->originPos, Vec2(0, 0));  // no centre worked out for a popping panel
    EXPECT_TRUE(p->isReady());

    // Popping uses the same ease as sliding, so a quarter of the way gives scale 0.15625. Inner
    // and the panel itself must keep scale 1.
    p->PopIn();
    frame(0.25);
    EXPECT_NEAR(childScale(p, 0), 0.15625f, 1e-5f);
    EXPECT_EQ(p->transform().find("B/Inner")->localScale(), Vec3(1, 1, 1));
    EXPECT_EQ(p->transform().localScale(), Vec3(1, 1, 1));
    runFor(0.8);
    EXPECT_TRUE(p->isReady());
    EXPECT_TRUE(p->poppedIn);
    EXPECT_TRUE(p->isInView());
    EXPECT_EQ(childScale(p, 1), 1.0f);

    // In pop mode the side passed in plays no part; the children shrink back along the same curve.
    p->AnimateOut(SlidePos::Bottom);
    frame(0.25);
    EXPECT_NEAR(childScale(p, 0), 1 - 0.15625f, 1e-5f);
    runFor(0.8);
    EXPECT_FALSE(p->poppedIn);
    EXPECT_FALSE(p->isInView());
    EXPECT_EQ(childScale(p, 0), 0.0f);

    // Made to slide later, it slides about the centre it never worked out.
    p->panelAnim = PanelAnim::Slide;
    p->slidePos = SlidePos::Left;
    p->StartSlide();
    runFor(1.05);
    expectNear(p->position(), {0, 0});
}

// With the time scale at 0, only the panel with useScaledTime off advances: half-way after 0.5 s,
// finished after 1.05 s.
TEST_F(AnimatedPanelTest, LevelTimePanelsStandStillWhileFrozenRealTimePanelsDoNot) {
    AnimatedPanel* level = makePanel({{"slidePos", "Bottom"}});
    AnimatedPanel* real = makePanel({{"slidePos", "Bottom"}, {"useScaledTime", false}});
    Time::setTimeScale(0);
    runFor(0.5);
    expectNear(level->position(), {540, -1920});
    expectNear(real->position(), {540, -480});
    runFor(0.55);
    EXPECT_FALSE(level->isReady());
    EXPECT_TRUE(real->isReady());
}

// Any positive frame time exceeds a duration of 0, so one frame puts the panel at its destination.
TEST_F(AnimatedPanelTest, AZeroDurationEndsOnTheNextPass) {
    AnimatedPanel* p = makePanel({{"slidePos", "Top"}, {"duration", 0}});
    frame(0.02);
    EXPECT_TRUE(p->isReady());
    expectNear(p->position(), {540, 960});
}

// Under a Canvas the slide moves the RectLayout's position, and the 800 by 600 rectangle ends up
// centred on the screen.
TEST_F(AnimatedPanelTest, SlidesAWidgetRectangleInScreenPixels) {
    GameObject* canvas = build({{"name", "Canvas"},
                                {"components", {{{"type", "Canvas"}}}},
                                {"children",
                                 {{{"name", "Panel"},
                                   {"components",
                                    {{{"type", "RectLayout"}, {"fields", {{"sizeDelta", {800, 600}}}}},
                                     {{"type", "AnimatedPanel"}, {"fields", {{"slidePos", "Left"}}}}}}}}}});
    auto* p = canvas->transform().find("Panel")->gameObject().getComponent<AnimatedPanel>();
    auto* rect = p->getComponent<RectLayout>();
    expectNear(rect->position(), {-1080, 960});
    runFor(1.05);
    expectNear(rect->position(), {540, 960});
    expectNear(rect->screenRect().centre(), {540, 960});
}

// A phone turned (or a window resized) at any moment of a slide: the panel
// ends at the centre of the screen it ends on, and stays there; a panel at
// rest off-screen moves to its place on the new screen, out of view.
TEST_F(AnimatedPanelTest, ATurnAtAnyMomentOfASlideEndsAtTheNewCentre) {
    const struct {
        const char* when;
        double before;  // seconds of the 1 s slide run before the turn
    } cases[] = {{"as it starts", 0.0},
                 {"a quarter in", 0.25},
                 {"half-way", 0.5},
                 {"just before the end", 0.98},
                 {"after it ended", 1.1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        Screen::setResolution(1080, 1920, false);
        GameObject* canvas = build({{"name", "Canvas"},
                                    {"components", {{{"type", "Canvas"}, {"fields", {{"screenMatchMode", "Expand"}}}}}},
                                    {"children",
                                     {{{"name", "Panel"},
                                       {"components",
                                        {{{"type", "RectLayout"}, {"fields", {{"sizeDelta", {800, 600}}}}},
                                         {{"type", "AnimatedPanel"}, {"fields", {{"slidePos", "Bottom"}}}}}}}}}});
        auto* p = canvas->transform().find("Panel")->gameObject().getComponent<AnimatedPanel>();
        auto* rect = p->getComponent<RectLayout>();
        if (c.before > 0) runFor(c.before);
        Screen::setResolution(1920, 1080, false);
        runFor(1.2);
        EXPECT_TRUE(p->isInView());
        expectNear(rect->screenRect().centre(), {960, 540});
        frame(0.02);
        expectNear(rect->screenRect().centre(), {960, 540});  // at rest it stays
        // Out through the top of the turned screen, and back upright while out.
        p->StartSlide();
        runFor(1.2);
        expectNear(rect->position(), {960, 1620});
        Screen::setResolution(1080, 1920, false);
        frame(0.02);
        expectNear(rect->position(), {540, 2880});
        EXPECT_GT(rect->screenRect().min.y, 1920.0f) << "still out of view";
        destroyImmediate(canvas);
    }
}

// A panel whose object was switched off through a turn gets its places
// from the screen it slides on.
TEST_F(AnimatedPanelTest, APanelSwitchedOffThroughATurnSlidesToTheNewCentre) {
    AnimatedPanel* p = makePanel({{"slidePos", "Bottom"}, {"animateAtStart", false}});
    p->gameObject()->setActive(false);
    Screen::setResolution(1920, 1080, false);
    frame(0.02);
    p->gameObject()->setActive(true);
    p->StartSlide();
    expectNear(p->position(), {960, -1080});
    runFor(1.05);
    expectNear(p->position(), {960, 540});
}

}  // namespace
}  // namespace th::test
