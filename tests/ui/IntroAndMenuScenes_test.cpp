// The game's first scene, played through the real input path: the intro
// moves on to the main menu by itself or at a key.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "TempDir.h"
#include "UiTestSupport.h"

namespace th::test {
namespace {

class IntroAndMenuScenesTest : public GameUiTest {
protected:
    void SetUp() override {
        GameUiTest::SetUp();
        setDataSearchPath({std::string(TARNHOLD_TEST_DIR) + "/../data", std::string(TARNHOLD_BIN_DIR) + "/generated"});
        oldSaveDir_ = persistentDataPath();
        saveDir_ = uniqueTempDir("tarnhold-ui-scenes-");
        setPersistentDataPath(saveDir_.string());
        ASSERT_TRUE(world().loadBuildList());
    }
    void TearDown() override {
        GameUiTest::TearDown();
        setPersistentDataPath(oldSaveDir_);
        std::filesystem::remove_all(saveDir_);
    }

private:
    std::string oldSaveDir_;
    std::filesystem::path saveDir_;
};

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

// The menu scene's own tests (MenuScene_test.cpp) click through it into the levels.

}  // namespace
}  // namespace th::test
