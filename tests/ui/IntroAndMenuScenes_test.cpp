// The game's first scene, played through the real input path: the intro
// moves on to the main menu by itself or at a key, with its studio prop and
// its sting.
#include <gtest/gtest.h>

#include <string>

#include "MenuTestSupport.h"
#include "platform/sound/SoundSource.h"
#include "ui/PropOstrelIntro.h"
#include "ui/SceneFadeInOut.h"

namespace th::test {
namespace {

using IntroAndMenuScenesTest = ShippedScenesTest;

TEST_F(IntroAndMenuScenesTest, TheIntroMovesOnByItselfOrAtAKey) {
    ASSERT_TRUE(world().loadSceneNow(0));
    runFor(4.0);  // the studio intro plays for about four and a half seconds
    EXPECT_EQ(world().activeSceneBuildIndex(), 0);
    EXPECT_TRUE(logs.empty()) << logs.front();
    runFor(3.0);  // then the fader fades out and loads the menu
    EXPECT_EQ(world().activeSceneBuildIndex(), 1);
}

// Each case loads the intro first: the intro's props name its own fader,
// which is the surviving one only in the run's first scene.
class IntroKeysTest : public IntroAndMenuScenesTest, public ::testing::WithParamInterface<int> {};

TEST_P(IntroKeysTest, AKeySkipsTheWaitAndFurtherKeysDoNotPutTheMenuOff) {
    const int presses = GetParam();
    InputFrame key;
    key.pressKey(Key::Space);
    ASSERT_TRUE(world().loadSceneNow(0));
    frame(0.1);
    frame(0.02, key);
    // A player hammering keys while the screen fades: the menu still comes
    // when the first press's fade ends.
    for (int i = 1; i < presses; ++i) {
        runFor(0.4);
        frame(0.02, key);
    }
    runFor(presses == 1 ? 2.05 : 0.5);
    EXPECT_EQ(world().activeSceneBuildIndex(), 1);
}

INSTANTIATE_TEST_SUITE_P(Presses, IntroKeysTest, ::testing::Values(1, 5));

// The studio intro's own parts: the prop and its sting.
class StudioIntroSceneTest : public ShippedScenesTest {
protected:
    void SetUp() override {
        ShippedScenesTest::SetUp();
        ASSERT_TRUE(world().loadSceneNow(0));
        intro = findObjectOfType<PropOstrelIntro>();
        ASSERT_NE(intro, nullptr);
        sting = world().find("Sting")->getComponent<SoundSource>();
    }

    PropOstrelIntro* intro = nullptr;
    SoundSource* sting = nullptr;
};

TEST_F(StudioIntroSceneTest, TheIntroPlaysWithItsStingAndMovesOnToTheMenu) {
    runFor(0.5, 1.0 / 60);
    EXPECT_TRUE(intro->started);
    EXPECT_FALSE(sting->isPlaying());
    ASSERT_NE(sting->clip, nullptr);
    runFor(0.5, 1.0 / 60);
    EXPECT_TRUE(sting->isPlaying());

    runFor(3.6, 1.0 / 60);  // 4.6 s: the intro is over, the fader has just been asked
    EXPECT_EQ(intro->phase, 5);
    EXPECT_EQ(world().activeSceneBuildIndex(), 0);
    EXPECT_TRUE(SceneFadeInOut::instance()->sceneEnding);
    EXPECT_TRUE(logs.empty()) << logs.front();
    runFor(2.1, 1.0 / 60);
    EXPECT_EQ(world().activeSceneBuildIndex(), 1);
}

TEST_F(StudioIntroSceneTest, AnyKeySkipsToTheMenu) {
    runFor(1.0, 1.0 / 60);
    InputFrame key;
    key.pressKey(Key::Return);
    frame(1.0 / 60, key);
    EXPECT_TRUE(SceneFadeInOut::instance()->sceneEnding);
    runFor(1.0, 1.0 / 60);
    EXPECT_LT(sting->volume, 0.6f);  // the sting fades out with the scene
    runFor(1.1, 1.0 / 60);
    EXPECT_EQ(world().activeSceneBuildIndex(), 1);
}

// The menu scene's own tests (MenuScene_test.cpp) click through it into the levels.

}  // namespace
}  // namespace th::test
