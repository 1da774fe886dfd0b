// The sample scene (data/samples): sprites, world text, particles, an
// animator, a canvas with a button, a gauge and texts, and a sound; run
// headless as `tarnhold --data data/samples --headless` runs it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/core/Settings.h"
#include "platform/draw/MediaTestSupport.h"
#include "platform/draw/ImageCodec.h"
#ifdef TARNHOLD_HAS_SDL
#include "platform/sdl/SdlOffscreen.h"
#endif
#include "platform/sound/SoundSource.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/UiGraphic.h"

namespace th {
namespace {

class SampleSceneTest : public test::MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        setDataSearchPath({std::string(TARNHOLD_DATA_DIR) + "/samples"});
        dir_ = tempFolder("sample");
        Settings::set("capture.dir", dir_);
    }
    void TearDown() override {
        Settings::reset();
        MediaTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    std::string dir_;
};

TEST_F(SampleSceneTest, RunsHeadlessWritesItsCaptureAndPlaysItsSound) {
    ASSERT_TRUE(engine->world().loadSceneFileNow("scenes/sample_media.json"));
    auto* speaker = engine->world().find("Speaker")->getComponent<SoundSource>();
    EXPECT_TRUE(speaker->isPlaying()) << "plays on awake";
    for (int i = 0; i < 30 && !engine->quitRequested(); ++i) frame(0.02);
    EXPECT_TRUE(engine->quitRequested()) << "the capture component ends the run";
    EXPECT_FALSE(speaker->isPlaying()) << "0.6 s passed; the shot lasts 0.4 s";
    MediaSystem::current()->finishCaptures();
    Bitmap shot;
    std::string error;
    ASSERT_TRUE(loadPicture(dir_ + "/sample_media.png", shot, error)) << error;
    EXPECT_EQ(shot.width(), 540);
    EXPECT_EQ(shot.height(), 960);

    // The button fires the cannon.
    auto* fire = engine->world().find("Canvas/Fire")->getComponent<RectLayout>();
    Vec2 at = fire->position() + Vec2{0, 40};
    InputFrame press, release;
    press.mousePosition = release.mousePosition = at;
    press.mousePressed[0] = press.mouseHeld[0] = true;
    release.mouseReleased[0] = true;
    frame(0.02, press);
    frame(0.02, release);
    EXPECT_TRUE(speaker->isPlaying());
    EXPECT_TRUE(logs.empty()) << logs.front();
}

#ifdef TARNHOLD_HAS_SDL
TEST_F(SampleSceneTest, TheWindowDrawingPathShowsTheSameLayout) {
    ASSERT_TRUE(engine->world().loadSceneFileNow("scenes/sample_media.json"));
    frames(5);
    Bitmap headless = frameImage();
    std::string error;
    Bitmap sdl = drawWithSdlSoftware(media().lastFrame(), error);
    ASSERT_EQ(sdl.width(), headless.width()) << error;
    ASSERT_EQ(sdl.height(), headless.height());
    // The window path filters textures linearly and the headless one takes
    // the nearest texel, so edges differ; 16 x 16 blocks must agree on average
    // (they differ by up to about 30 levels along edges; a misplaced picture
    // differs by far more).
    constexpr int kBlock = 16;
    int blocks = 0, off = 0;
    for (int by = 0; by + kBlock <= sdl.height(); by += kBlock) {
        for (int bx = 0; bx + kBlock <= sdl.width(); bx += kBlock) {
            int sum[2][3] = {};
            for (int y = by; y < by + kBlock; ++y) {
                for (int x = bx; x < bx + kBlock; ++x) {
                    const Rgba8* p[2] = {&sdl.at(x, y), &headless.at(x, y)};
                    for (int i = 0; i < 2; ++i) {
                        sum[i][0] += p[i]->r;
                        sum[i][1] += p[i]->g;
                        sum[i][2] += p[i]->b;
                    }
                }
            }
            int d = 0;
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(sum[0][c] - sum[1][c]) / (kBlock * kBlock));
            ++blocks;
            off += d > 40;
        }
    }
    EXPECT_EQ(off, 0) << off << " of " << blocks << " blocks differ";
}
#endif  // TARNHOLD_HAS_SDL

}  // namespace
}  // namespace th
