// Frames drawn headless, checked pixel by pixel on a 20 x 20 screen where
// one world unit is one pixel (camera half-height 10 at the origin).
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/Settings.h"
#include "platform/draw/MediaTestSupport.h"
#include "platform/draw/ScreenCapture.h"
#include "platform/draw/SpriteRenderer.h"
#include "platform/draw/WorldText.h"
#include "platform/draw/ImageCodec.h"

namespace th {
namespace {

constexpr Rgba8 kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kWhite{255, 255, 255, 255};

class DrawFrameTest : public test::MediaTest {
protected:
    int width() override { return 20; }
    int height() override { return 20; }
    void SetUp() override {
        MediaTest::SetUp();
        // With this camera the world point (x, y) falls at column 10 + x and row 10 - y, since
        // image rows count downwards from the top. The pixel positions in the tests below follow
        // from that.
        makeCamera(10);
    }
    // Every sprite is placed at z = 0, so depth cannot decide which one is on top and the sorting
    // order does.
    SpriteRenderer* sprite(const Sprite* s, Vec2 at, int order = 0, Color tint = Color::white()) {
        GameObject* o = engine->world().create("Sprite");
        o->transform().setPosition({at.x, at.y, 0});
        auto* r = o->addComponent<SpriteRenderer>();
        r->sprite = s;
        r->sortingOrder = order;
        r->color = tint;
        return r;
    }
};

TEST_F(DrawFrameTest, SpritesLandAtTheirPlaceInDrawingOrderWithTheirTint) {
    // Drawn first but on top: order decides, not creation.
    sprite(solidSprite("red", 4, 4, kRed), {-2, 2}, 1);
    // The tint multiplies the picture's colour, so white becomes pure green.
    sprite(solidSprite("white", 4, 4, kWhite), {0, 0}, 0, {0, 1, 0, 1});
    // Pivot at the bottom left; half transparent blue over black.
    sprite(solidSprite("corner", 2, 2, kWhite, 1, {0, 0}), {5, -5}, 0, {0, 0, 1, 0.5f});
    frame();
    std::vector<std::string> expected = {
        "....................", "....................", "....................", "....................",
        "....................", "....................", "......RRRR..........", "......RRRR..........",
        "......RRRRGG........", "......RRRRGG........", "........GGGG........", "........GGGG........",
        "....................", "...............bb...", "...............bb...", "....................",
        "....................", "....................", "....................", "...................."};
    EXPECT_EQ(test::asciiRows(frameImage(), {{'.', kBlack}, {'R', kRed}, {'G', kGreen}, {'b', {0, 0, 127, 255}}}),
              expected);
}

TEST_F(DrawFrameTest, TintAboveOneFlipsTurnsAndMaterialColour) {
    // The left two columns stay red and the right two turn blue, so a flip or a turn shows in
    // which colour lands where.
    auto halves = std::make_shared<Bitmap>(4, 2, kRed);
    for (int y = 0; y < 2; ++y) {
        for (int x = 2; x < 4; ++x) halves->at(x, y) = {0, 0, 255, 255};
    }
    const Sprite* split = Resources::addSprite("split", halves, {0.5f, 0.5f}, 1);
    const Sprite* grey = solidSprite("grey", 2, 2, {100, 100, 100, 255});

    // The red channel becomes 100 * 1.5 = 150, so tints must not be cut off at 1 before they are
    // multiplied.
    auto* bright = sprite(grey, {-6, 6}, 0, {1.5f, 1, 1, 1});  // the sunk pirate's red
    auto* faded = sprite(grey, {6, 6});
    // The material's alpha halves the sprite over black: 100 * 0.5 = 50.
    faded->materialColor = {1, 1, 1, 0.5f};
    // The picture covers columns 3 to 6 here, so the two checked pixels are its outermost columns.
    auto* flipped = sprite(split, {-5, -5});
    flipped->flipX = true;
    auto* turned = sprite(split, {5, -5});
    turned->transform().setEulerAngles({0, 0, 90});
    frame();
    Bitmap img = frameImage();
    EXPECT_EQ(img.at(4, 4), (Rgba8{150, 100, 100, 255})) << "a tint of 1.5 brightens";
    EXPECT_EQ(img.at(16, 4), (Rgba8{50, 50, 50, 255})) << "half-transparent material over black";
    EXPECT_EQ(img.at(3, 14), (Rgba8{0, 0, 255, 255})) << "flipped: blue on the left";
    EXPECT_EQ(img.at(6, 14), kRed);
    // Turned a quarter left: 2 wide and 4 tall, red (the left half) now at the bottom.
    EXPECT_EQ(img.at(15, 16), kRed);
    EXPECT_EQ(img.at(15, 13), (Rgba8{0, 0, 255, 255}));
    // Unturned, the picture would cover columns 13 to 16. Turned, it covers 14 and 15, so column
    // 13 must be empty.
    EXPECT_EQ(img.at(13, 15), kBlack);
    EXPECT_EQ(bright->isVisible(), true);
    bright->setEnabled(false);
    frame();
    EXPECT_EQ(frameImage().at(4, 4), kBlack) << "a disabled renderer is not drawn";
}

TEST_F(DrawFrameTest, CaptureWritesPngsAtTheRightSizeHeadless) {
    std::string dir = tempFolder("capture");
    sprite(solidSprite("red", 4, 4, kRed), {0, 0});
    // This only places a request; the picture is taken from the frame drawn below, three times as
    // large: 20 * 3 = 60 pixels a side.
    ScreenCapture::captureScreenshot(dir + "/shot.png", 3);
    // A bare file name is placed in this folder. The setting is kept until the frame has run and
    // is then reset, so that it does not leak into other tests.
    Settings::set("capture.dir", dir);
    ScreenCapture::captureScreenshot("frame_1.png");
    frame();
    Settings::reset();
    MediaSystem::current()->finishCaptures();  // files are written off the frame
    Bitmap big, small;
    std::string error;
    ASSERT_TRUE(loadPicture(dir + "/shot.png", big, error)) << error;
    ASSERT_TRUE(loadPicture(dir + "/frame_1.png", small, error)) << error;
    EXPECT_EQ(big.width(), 60);
    EXPECT_EQ(big.height(), 60);
    EXPECT_EQ(small.width(), 20);
    EXPECT_EQ(big.at(30, 30), kRed);
    // On the screen the sprite covers columns 8 to 11, which become 24 to 35 at three times the
    // size, so its edge lies between columns 23 and 24.
    EXPECT_EQ(big.at(23, 30), kBlack) << "the sprite covers 4 x 4 pixels, 12 x 12 at three times the size";
    EXPECT_EQ(big.at(24, 30), kRed);
    // shot.png is a file by now and cannot serve as a folder, so this write has to fail. Waiting
    // for the captures makes sure the failure has been reported before the log is checked.
    ScreenCapture::captureScreenshot(dir + "/shot.png/inside-a-file.png");
    frame();
    MediaSystem::current()->finishCaptures();
    EXPECT_TRUE(logged("screen capture")) << "an unwritable path is reported";
    std::filesystem::remove_all(dir);
}

TEST_F(DrawFrameTest, WorldTextIsDrawnAroundItsObjectAndScalesWithIt) {
    if (!haveFonts()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    GameObject* o = engine->world().create("Banner");
    auto* t = o->addComponent<WorldText>();
    t->text = "HH";
    t->size = 12;
    // Columns holding any glyph pixel.
    auto litColumns = [this](int& minX, int& maxX) {
        Bitmap img = frameImage();
        minX = 99, maxX = -1;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                if (img.at(x, y).r > 0) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
            }
        }
    };
    int minX, maxX;
    frame();
    litColumns(minX, maxX);
    EXPECT_GE(maxX - minX, 10) << "two capitals a line of 12 pixels high";
    // Column 10 is world x = 0, where the object stands; one pixel of slack allows for uneven
    // glyph edges.
    EXPECT_LE(std::abs((minX + maxX) / 2 - 10), 1) << "centred on its object";
    // Keeps the width at full scale before the next call overwrites both bounds.
    int full = maxX - minX;
    o->transform().setLocalScale({0.5f, 0.5f, 1});
    frame();
    litColumns(minX, maxX);
    // The slack covers rounding at the glyph edges: a full width of 15 gives 7 when halved, so
    // anything from 5 to 8 passes.
    EXPECT_LE(maxX - minX, full / 2 + 1) << "half the scale, at most half the width";
    EXPECT_GE(maxX - minX, full / 2 - 2);
    t->color.a = 0;
    frame();
    litColumns(minX, maxX);
    EXPECT_EQ(maxX, -1) << "fully transparent text draws nothing";
}

}  // namespace
}  // namespace th
