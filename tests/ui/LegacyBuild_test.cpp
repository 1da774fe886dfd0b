// The legacy main menu in its own build list (scenes/legacy_build.json,
// chosen with the setting "scenes.buildList"), where it is scene 0 and the
// levels sit at the indices its buttons name; played through clicks and keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuTestSupport.h"
#include "level/GameManager.h"
#include "platform/core/Clock.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiGraphic.h"
#include "progress/SaveData.h"
#include "progress/MenuMainOld.h"
#include "ui/AnimatedPanel.h"
#include "ui/SceneFadeInOut.h"
#include "ui/ScalerHover.h"

namespace th::test {
namespace {

class LegacyBuildTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        useShippedData();
        Settings::set("scenes.buildList", "scenes/legacy_build.json");
        ASSERT_TRUE(world().loadBuildList());
        Settings::set("scenes.buildList", "scenes/build.json");
    }
    GameObject* button(const std::string& name) const { return world().find(kLevels + name); }
    static constexpr const char* kRoot = "LegacyMenuRoot/LegacyMenu/";
    const std::string kLevels = std::string(kRoot) + "LegacyLevel/Panel/";
};

TEST_F(LegacyBuildTest, TheLegacyMenuIsSceneZeroAndWorksThroughALevelAndBack) {
    SaveData::CorvaneLevelScores record;
    record.corvaneLevelScores = std::vector<std::int32_t>{2350, 1200, 0, 0, 0, 0};
    ASSERT_TRUE(SaveData::SaveLoadCorvaneLevelScores::Save(record));
    ASSERT_TRUE(world().loadSceneNow(0));
    ASSERT_TRUE(logs.empty()) << logs.front();
    runFor(2.05);
    EXPECT_EQ(Time::timeScale(), 1.0f) << "the menu scene is not a level to freeze";
    MenuMainOld* m = MenuMainOld::instance();
    ASSERT_NE(m, nullptr);

    // Best scores, badges, locks and the pulse on the next level to play.
    EXPECT_EQ(button("Level1/Score")->getComponent<UiText>()->text, "2350");
    EXPECT_EQ(button("Level1/Badge")->getComponent<UiImage>()->sprite->name, "UI/LevelBadge_1");
    EXPECT_EQ(button("Level2/Score")->getComponent<UiText>()->text, "1200");
    EXPECT_TRUE(button("Level3")->getComponent<Button>()->interactable);
    EXPECT_TRUE(button("Level3")->getComponent<ScalerHover>()->focus);
    EXPECT_FALSE(button("Level4")->getComponent<Button>()->interactable);
    const auto rectOf = [this](const std::string& name) {
        return button(name)->getComponent<RectLayout>()->screenRect();
    };
    EXPECT_GT(rectOf("Level5/Score").min.y, rectOf("Back").max.y + 20) << "level 5's score sits on BACK";

    click(std::string(kRoot) + "LegacyMain/Panel/Play");
    runFor(0.7);
    click(std::string(kRoot) + "LegacyMode/Panel/Corvane");
    runFor(0.7);
    EXPECT_EQ(m->getSelectedMenu(), AtMenu::CorvaneLevel);
    click(kLevels + "Level4");  // locked
    EXPECT_EQ(m->level, 0);
    click(kLevels + "Retry");  // nothing played yet
    runFor(0.2);
    EXPECT_FALSE(world().sceneLoadPending());
    EXPECT_FALSE(SceneFadeInOut::instance()->sceneEnding);
    click(kLevels + "Level3");
    EXPECT_EQ(m->level, 4);
    runFor(2.3);                                    // the fade-out, then the load
    EXPECT_EQ(world().activeSceneBuildIndex(), 4);  // level 3
    logs.clear();

    // The level's MENU comes back to the legacy menu, on the level screen.
    GameManager::instance()->ExitToMenu();
    runFor(2.3);  // the fade-out, then the load
    ASSERT_EQ(world().activeSceneBuildIndex(), 0);
    runFor(2.1);  // the fade-in: its cover takes the pointer until the menu is uncovered
    EXPECT_EQ(MenuMainOld::instance(), m);
    EXPECT_EQ(m->getSelectedMenu(), AtMenu::CorvaneLevel);
    EXPECT_TRUE(world().find(kLevels)->getComponent<AnimatedPanel>()->isInView());

    // RETRY starts the level played last again.
    click(kLevels + "Retry");
    runFor(2.3);  // the fade-out, then the load
    EXPECT_EQ(world().activeSceneBuildIndex(), 4);
    logs.clear();
    GameManager::instance()->ExitToMenu();
    runFor(2.8);

    // Escape: level screen -> mode screen -> main screen -> quit.
    releaseEscape();
    EXPECT_EQ(m->getSelectedMenu(), AtMenu::Mode);
    runFor(0.7);
    releaseEscape();
    EXPECT_EQ(m->getSelectedMenu(), AtMenu::Main);
    runFor(0.7);
    EXPECT_FALSE(engine->quitRequested());
    releaseEscape();
    EXPECT_TRUE(engine->quitRequested());
}

// What the level screen shows, and that the menu, which outlives its scene,
// neither shows nor takes taps in a level and is refilled on the way back.
TEST_F(LegacyBuildTest, TheLevelScreenIsTitledNumberedAndFreshAndStaysOutOfTheLevels) {
    SaveData::CorvaneLevelScores record;
    record.corvaneLevelScores = std::vector<std::int32_t>{2350, 0, 0, 0, 0, 0};
    ASSERT_TRUE(SaveData::SaveLoadCorvaneLevelScores::Save(record));
    ASSERT_TRUE(world().loadSceneNow(0));
    runFor(2.05);
    MenuMainOld* m = MenuMainOld::instance();
    ASSERT_NE(m, nullptr);
    m->OpenLevelMenu();
    runFor(0.7);
    EXPECT_EQ(world().find(kLevels + "Title")->getComponent<UiText>()->text, "CORVANE");

    // A rated level shows its numbered badge; every other one its number in
    // place of the unrated badge, which looks the same on every level.
    struct Shown {
        const char* button;
        const char* number;
        bool badge;
    };
    const auto expectShown = [this](const std::vector<Shown>& table) {
        for (const Shown& row : table) {
            SCOPED_TRACE(row.button);
            EXPECT_EQ(button(std::string(row.button) + "/Number")->getComponent<UiText>()->text, row.number);
            EXPECT_EQ(button(std::string(row.button) + "/Badge")->getComponent<UiImage>()->enabled(), row.badge);
        }
    };
    expectShown({{"Level1", "", true},
                 {"Level2", "2", false},
                 {"Level3", "3", false},
                 {"Level4", "4", false},
                 {"Level5", "5", false},
                 {"Level6", "6", false}});

    const auto canvasesShown = [m] {
        int shown = 0;
        for (const Ref<Canvas>* c : {&m->mnuMain, &m->mnuAvatar, &m->mnuMode, &m->mnuLevel, &m->mnuCorvaneScoreboard,
                                     &m->mnuCorvaneGlobalScoreboard}) {
            shown += c->get()->enabled() ? 1 : 0;
        }
        return shown;
    };
    click(kLevels + "Level2");
    runFor(2.3);
    ASSERT_EQ(world().activeSceneBuildIndex(), 3);
    frame(0.02);
    EXPECT_EQ(canvasesShown(), 0) << "the menu's screens are drawn over the level";
    click(kLevels + "Back");  // where BACK was
    runFor(0.2);
    EXPECT_EQ(m->getSelectedMenu(), AtMenu::CorvaneLevel) << "BACK still takes taps in the level";

    // A won level leaves a score; the level screen shown on the way back
    // carries it.
    record.corvaneLevelScores = std::vector<std::int32_t>{2350, 1200, 0, 0, 0, 0};
    ASSERT_TRUE(SaveData::SaveLoadCorvaneLevelScores::Save(record));
    logs.clear();
    GameManager::instance()->ExitToMenu();
    runFor(2.3);
    ASSERT_EQ(world().activeSceneBuildIndex(), 0);
    runFor(2.1);
    EXPECT_EQ(canvasesShown(), 6);
    EXPECT_EQ(button("Level2/Score")->getComponent<UiText>()->text, "1200");
    EXPECT_TRUE(button("Level3")->getComponent<Button>()->interactable);

    // RETRY slides the screen away and keeps it away in the level.
    click(kLevels + "Retry");
    runFor(2.3);
    ASSERT_EQ(world().activeSceneBuildIndex(), 3);
    frame(0.02);
    EXPECT_EQ(canvasesShown(), 0);
    EXPECT_FALSE(world().find(kLevels)->getComponent<AnimatedPanel>()->isInView());
    logs.clear();
}

}  // namespace
}  // namespace th::test
