// The main-menu scene as shipped (build index 1), played through the real
// input path: the main menu leads to the level select, whose buttons start
// the levels that are open and refuse the locked ones, and to the two
// scoreboards; Escape walks back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuTestSupport.h"
#include "level/GameManager.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiGraphic.h"
#include "progress/MenuCorvane.h"
#include "progress/MenuCorvaneMyScores.h"
#include "progress/MenuGlobalScoreboard.h"
#include "progress/MenuMain.h"
#include "progress/SaveData.h"
#include "ui/SceneFadeInOut.h"

namespace th::test {
namespace {

class MenuSceneTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        setDataSearchPath({std::string(TARNHOLD_TEST_DIR) + "/../data", std::string(TARNHOLD_BIN_DIR) + "/generated"});
        ASSERT_TRUE(world().loadBuildList());
    }
    void loadMenuScene() {
        ASSERT_TRUE(world().loadSceneNow(1));
        ASSERT_TRUE(logs.empty()) << logs.front();
        runFor(2.05);  // the fader's cover catches the pointer until the scene is uncovered
        ASSERT_TRUE(SceneFadeInOut::instance()->sceneReady);
    }
    /// Lets the panels finish their slides (0.6 s on real time).
    void settle() { runFor(0.7); }
    static void passLevels(int count) {
        SaveData::CorvaneLevelScores record;
        record.corvaneLevelScores = std::vector<std::int32_t>(6, 0);
        for (int n = 0; n < count; ++n) (*record.corvaneLevelScores)[static_cast<std::size_t>(n)] = 4000;
        ASSERT_TRUE(SaveData::SaveLoadCorvaneLevelScores::Save(record));
    }
    template <class M>
    M* screen(const char* name) const {
        GameObject* o = world().find(name);
        return o ? o->getComponent<M>() : nullptr;
    }
};

TEST_F(MenuSceneTest, ClickingPlayAndAnOpenLevelStartsItWhileALockedOneStaysShut) {
    loadMenuScene();
    auto* main = screen<MenuMain>("MainMenu");
    auto* levels = screen<MenuCorvane>("LevelMenu");
    ASSERT_TRUE(main && levels);
    EXPECT_TRUE(main->isCurrentMenu());
    EXPECT_TRUE(main->panel()->isInView());
    EXPECT_FALSE(levels->panel()->isInView());

    click("MainMenu/Panel/Play");
    EXPECT_TRUE(levels->isCurrentMenu());
    settle();
    EXPECT_TRUE(levels->panel()->isInView());
    EXPECT_FALSE(main->panel()->isInView());
    EXPECT_FALSE(world().find("LevelMenu/Panel/Level2")->getComponent<Button>()->interactable);

    click("LevelMenu/Panel/Level2");  // locked
    runFor(0.5);
    EXPECT_EQ(GameManager::instance()->mode, GameMode::Playing);
    EXPECT_FALSE(SceneFadeInOut::instance()->sceneEnding);

    click("LevelMenu/Panel/Level1");
    EXPECT_EQ(GameManager::instance()->mode, GameMode::Neutral);
    runFor(2.1);
    EXPECT_EQ(world().activeSceneBuildIndex(), 2);
    // The menus went with their scene; the level finds no current menu.
    EXPECT_EQ(Menu::GetCurrentMenu(), nullptr);
}

TEST_F(MenuSceneTest, EveryOpenLevelButtonStartsItsScene) {
    passLevels(5);
    const struct {
        const char* button;
        int scene;
    } cases[] = {{"Level1", 2}, {"Level3", 4}, {"Level5", 6}, {"Level6", 7}, {"Tarnhold", 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        loadMenuScene();
        click("MainMenu/Panel/Play");
        settle();
        click(std::string("LevelMenu/Panel/") + c.button);
        runFor(2.1);
        EXPECT_EQ(world().activeSceneBuildIndex(), c.scene);
        logs.clear();  // level scenes may report what they miss headless
    }
}

TEST_F(MenuSceneTest, TheScoreboardsOpenFromTheLevelSelectAndEscapeWalksBack) {
    loadMenuScene();
    click("MainMenu/Panel/Play");
    settle();
    click("LevelMenu/Panel/MyScores");
    auto* mine = screen<MenuCorvaneMyScores>("MyScoresMenu");
    EXPECT_TRUE(mine->isCurrentMenu());
    settle();
    // No games yet: the first row shows the (empty) best scores.
    EXPECT_EQ(menu_ui::textOf(world().find("MyScoresMenu/Panel/Row1"), "CollectiveScore")->text, "0");

    releaseEscape();
    EXPECT_TRUE(screen<MenuCorvane>("LevelMenu")->isCurrentMenu());
    settle();
    click("LevelMenu/Panel/WorldScores");
    auto* world_ = screen<MenuGlobalScoreboard>("GlobalScoresMenu");
    EXPECT_TRUE(world_->isCurrentMenu());
    settle();
    // Offline in tests: the loading text goes and the board stays empty.
    EXPECT_FALSE(world_->loadingText->activeSelf());

    click("GlobalScoresMenu/Panel/Back");
    settle();
    releaseEscape();
    EXPECT_TRUE(screen<MenuMain>("MainMenu")->isCurrentMenu());
    settle();
    EXPECT_FALSE(engine->quitRequested());
    releaseEscape();
    EXPECT_TRUE(engine->quitRequested());
}

}  // namespace
}  // namespace th::test
