// Images drawn on a 40 x 40 screen with a canvas of one unit per pixel.
#include <gtest/gtest.h>

#include "platform/ui/UiTestSupport.h"

namespace th {
namespace {

constexpr Rgba8 kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255};

class UiImageTest : public test::UiTest {
protected:
    int width() override { return 40; }
    int height() override { return 40; }
    UiImage* fullImage(Canvas* c) {
        RectLayout* r = widget("Image", c->gameObject(), {0, 0});
        stretch(r);
        return r->gameObject()->addComponent<UiImage>();
    }
    // Counts pure white only, so a pixel blended along a slanted fill edge is left out; the 3%
    // tolerance in the fill test, 48 of 1600 pixels, leaves room for that.
    int litPixels(const Bitmap& b) {
        int n = 0;
        for (int y = 0; y < b.height(); ++y) {
            for (int x = 0; x < b.width(); ++x) n += b.at(x, y) == kWhite;
        }
        return n;
    }
};

TEST_F(UiImageTest, FillAmountsCoverTheRightPart) {
    UiImage* img = fullImage(canvas(0, false));
    img->imageType = ImageType::Filled;
    struct Case {
        const char* name;
        FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        std::vector<std::pair<int, int>> lit, dark;  // target pixels (y down)
    };
    // Pixels count from the top left with y down. Horizontal 0.25 from the right lights columns 30
    // to 39; vertical 0.25 from the top lights rows 0 to 9. Radial360 from the top, clockwise, by
    // 0.25 lights the upper right quarter. Radial90 turns about the bottom left corner starting at
    // the left edge, so 0.5 stops at the diagonal; Radial180 turns about the middle of the bottom
    // edge starting from the left, so 0.5 lights the left half.
    const std::vector<Case> cases = {
        {"horizontal from the left", FillMethod::Horizontal, 0, true, 0.5f, {{0, 20}, {19, 5}}, {{20, 20}, {39, 5}}},
        {"horizontal from the right", FillMethod::Horizontal, 1, true, 0.25f, {{30, 20}, {39, 39}}, {{29, 20}}},
        {"vertical from the top", FillMethod::Vertical, 1, true, 0.25f, {{5, 0}, {5, 9}}, {{5, 10}, {5, 39}}},
        {"radial from the top, clockwise",
         FillMethod::Radial360,
         2,
         true,
         0.25f,
         {{30, 10}, {21, 2}},
         {{10, 10}, {30, 30}, {10, 30}}},
        {"radial from the bottom, counter-clockwise",
         FillMethod::Radial360,
         0,
         false,
         0.5f,
         {{30, 10}, {30, 30}},
         {{10, 10}, {10, 30}}},
        {"quarter from the bottom left, clockwise",
         FillMethod::Radial90,
         0,
         true,
         0.5f,
         {{2, 5}, {10, 2}},
         {{35, 35}, {30, 20}}},
        {"half from the bottom, clockwise",
         FillMethod::Radial180,
         0,
         true,
         0.5f,
         {{5, 30}, {15, 5}},
         {{25, 5}, {35, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->fillClockwise = c.clockwise;
        img->fillAmount = c.amount;
        frame();
        Bitmap b = frameImage();
        for (auto [x, y] : c.lit) EXPECT_EQ(b.at(x, y), kWhite) << x << "," << y;
        for (auto [x, y] : c.dark) EXPECT_EQ(b.at(x, y), kBlack) << x << "," << y;
        // The sampled points show that the fill is in the right place; the total catches a wrong
        // amount, with 800 lit pixels expected for 0.5.
        EXPECT_NEAR(litPixels(b), 1600 * c.amount, 1600 * 0.03f) << "covers its share of the image";
    }
    img->fillAmount = 0;
    frame();
    EXPECT_EQ(litPixels(frameImage()), 0);
}

TEST_F(UiImageTest, SpriteOverrideTintAndCanvasOrder) {
    const Sprite* red = solidSprite("red", 2, 2, {255, 0, 0, 255});
    const Sprite* blue = solidSprite("blue", 2, 2, {0, 0, 255, 255});
    // The front canvas is created first, so the sorting order and not the order of creation must
    // put it on top.
    Canvas* front = canvas(5, false);
    Canvas* back = canvas(1, false);
    UiImage* top = fullImage(front);
    top->sprite = red;
    top->color = {1, 1, 1, 0.5f};
    UiImage* under = fullImage(back);
    under->sprite = blue;
    frame();
    // Half of red 255 over half of blue 255 is 127.5 each, which comes out as 127 and 128.
    EXPECT_EQ(frameImage().at(20, 20), (Rgba8{127, 0, 128, 255})) << "the higher canvas on top, half transparent";
    // The red sprite stays assigned; the override takes its place in drawing.
    top->overrideSprite = blue;
    top->color = Color::white();
    frame();
    EXPECT_EQ(frameImage().at(20, 20), (Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(top->activeSprite(), blue);
    front->setEnabled(false);
    under->color = {0.5f, 0.5f, 0.5f, 1};
    frame();
    EXPECT_EQ(frameImage().at(20, 20), (Rgba8{0, 0, 127, 255})) << "a disabled canvas is hidden";
}

}  // namespace
}  // namespace th
