// The game's own first two scenes, played through the real input path: the
// intro moves on to the level chooser, whose buttons start the levels.
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>
#include <string>

#include "UiTestSupport.h"
#include "level/GameManager.h"
#include "platform/ui/RectLayout.h"
#include "ui/AnimatedPanel.h"
#include "ui/SceneFadeInOut.h"

namespace th::test {
namespace {

class IntroAndMenuScenesTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        setDataSearchPath({std::string(TARNHOLD_TEST_DIR) + "/../data", std::string(TARNHOLD_BIN_DIR) + "/generated"});
        oldSaveDir_ = persistentDataPath();
        // The process id keeps tests that ctest runs side by side apart.
        saveDir_ = std::filesystem::temp_directory_path() / ("tarnhold-ui-scenes-" + std::to_string(::getpid()));
        std::filesystem::remove_all(saveDir_);
        std::filesystem::create_directories(saveDir_);
        setPersistentDataPath(saveDir_.string());
        ASSERT_TRUE(world().loadBuildList());
    }
    void TearDown() override {
        UiTest::TearDown();
        setPersistentDataPath(oldSaveDir_);
        std::filesystem::remove_all(saveDir_);
    }
    void mouse(Vec2 at, bool press, bool release) {
        InputFrame in;
        in.mousePosition = at;
        in.mouseHeld[0] = press;
        in.mousePressed[0] = press;
        in.mouseReleased[0] = release;
        frame(0.02, in);
    }
    void click(const std::string& path) {
        GameObject* button = world().find(path);
        ASSERT_NE(button, nullptr) << path;
        const Vec2 at = button->getComponent<RectLayout>()->screenRect().centre();
        mouse(at, false, false);
        mouse(at, true, false);
        mouse(at, false, true);
    }

private:
    std::string oldSaveDir_;
    std::filesystem::path saveDir_;
};

TEST_F(IntroAndMenuScenesTest, TheIntroMovesOnByItselfOrAtAKey) {
    ASSERT_TRUE(world().loadSceneNow(0));
    runFor(1.5);
    EXPECT_EQ(world().activeSceneBuildIndex(), 0);
    runFor(2.2);  // the fade-out after the wait
    EXPECT_EQ(world().activeSceneBuildIndex(), 1);
    EXPECT_TRUE(logs.empty()) << logs.front();
}

TEST_F(IntroAndMenuScenesTest, AKeySkipsTheWait) {
    ASSERT_TRUE(world().loadSceneNow(0));
    frame(0.1);
    InputFrame key;
    key.pressKey(Key::Space);
    frame(0.02, key);
    runFor(2.05);
    EXPECT_EQ(world().activeSceneBuildIndex(), 1);
}

TEST_F(IntroAndMenuScenesTest, TheChooserSlidesInAndItsButtonsStartTheLevels) {
    ASSERT_TRUE(world().loadSceneNow(1));
    EXPECT_TRUE(logs.empty()) << logs.front();
    runFor(2.05);  // the cover catches the pointer until the scene is uncovered
    ASSERT_TRUE(SceneFadeInOut::instance()->sceneReady);
    auto* panel = world().find("Canvas/Levels")->getComponent<AnimatedPanel>();
    EXPECT_TRUE(panel->isInView());
    for (const char* label : {"Level 1", "Level 5", "Open Waters", "Tarnhold"}) {
        EXPECT_NE(world().find(std::string("Canvas/Levels/Button ") + label), nullptr) << label;
    }

    click("Canvas/Levels/Button Level 3");
    EXPECT_EQ(GameManager::instance()->mode, GameMode::Neutral);
    runFor(2.1);
    EXPECT_EQ(world().activeSceneBuildIndex(), 4);
}

}  // namespace
}  // namespace th::test
