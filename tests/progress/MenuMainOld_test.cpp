// The legacy main menu (MenuMainOld, MenuMainSingleton), driven through
// engine frames, and its scene as shipped, through clicks.
#include "progress/MenuMainOld.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "../ui/MenuTestSupport.h"
#include "level/GameManager.h"
#include "platform/core/OpenUrl.h"
#include "platform/draw/Sprite.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiGraphic.h"
#include "progress/SaveData.h"
#include "ui/MenuCamera.h"
#include "ui/ScalerHover.h"

namespace th::test {
namespace {

/// A screen canvas with its panel resting at `slidePos`, sliding in 0.5 s:
/// a menu object without a menu component.
Json screen(const std::string& id, const char* slidePos, const Json& children = Json::array()) {
    // The component name passed here does not matter, as the list is replaced on the next line by
    // a bare Canvas. What is kept from menuObject() is the panel with its rest position and
    // children.
    Json o = menuObject(id, "Canvas", Json::object(), slidePos, children);
    o["components"] = Json::array({{{"type", "Canvas"}}});
    return o;
}

// The six screens are children of the menu object, so they live and die with it and survive a
// scene load together with it. The name can be changed to build a second copy beside the first.
Json legacyMenu(const char* name = "Legacy") {
    return {{"name", name},
            {"components",
             {{{"type", "MenuMainOld"},
               {"fields",
                {{"mnuMain", "#Main"},
                 {"mnuAvatar", "#Avatar"},
                 {"mnuMode", "#Mode"},
                 {"mnuLevel", "#Level"},
                 {"mnuCorvaneScoreboard", "#Board"},
                 {"mnuCorvaneGlobalScoreboard", "#Global"}}}}}},
            {"children",
             {screen("Main", "Bottom"), screen("Avatar", "Bottom"), screen("Mode", "Bottom"),
              screen("Level", "Bottom", levelButtons(false)), screen("Board", "Bottom"), screen("Global", "Bottom")}}};
}

// Test build list: 0 first (with a fader), 1 menu, 2 red, ...
class LegacyMenuTest : public MenuTest {
protected:
    // Scene 0 has to be the active one, because the menu reacts to Escape only there.
    void SetUp() override {
        MenuTest::SetUp();
        ASSERT_TRUE(world().loadBuildList());
        ASSERT_TRUE(world().loadSceneNow(0));
    }
    // The scores are saved before the menu is built, as it reads them while starting up; later
    // changes need LoadScores(). EXPECT is used because the fatal ASSERT macros cannot be used in
    // a function that returns a value.
    MenuMainOld* makeMenu(std::vector<std::int32_t> best = {0, 0, 0, 0, 0, 0}) {
        SaveData::CorvaneLevelScores record;
        record.corvaneLevelScores = std::move(best);
        EXPECT_TRUE(SaveData::SaveLoadCorvaneLevelScores::Save(record));
        buildObjects({legacyMenu()});
        MenuMainOld* m = MenuMainOld::instance();
        EXPECT_NE(m, nullptr);
        return m;
    }
    // Here `a` counts from 1, like the object names: 1 is "Level1" and 6 is "Level6".
    GameObject* button(MenuMainOld* m, int a) const {
        return &m->mnuLevel->gameObject()->transform().find("Panel/Level" + std::to_string(a))->gameObject();
    }
    UiImage* picture(MenuMainOld* m, int a, const char* name) const {
        return button(m, a)->transform().find(name)->gameObject().getComponent<UiImage>();
    }
    // The panel sits below the canvas object, so it is looked up among the children.
    static AnimatedPanel* panelOf(const Ref<Canvas>& c) {
        return c->gameObject()->getComponentInChildren<AnimatedPanel>();
    }

    /// Four badge sprites "b0".."b3", lowest rating first.
    std::vector<const Sprite*> badgeList() {
        // The list holds pointers into the `badges` array of the test object, which keeps the
        // sprites alive and in place while the menu uses them. Calling this twice yields the same
        // four sprites.
        std::vector<const Sprite*> list;
        for (std::size_t i = 0; i < badges.size(); ++i) {
            badges[i].name = "b" + std::to_string(i);
            list.push_back(&badges[i]);
        }
        return list;
    }

    std::array<Sprite, 4> badges;
};

TEST_F(LegacyMenuTest, LevelButtonsShowScoresLocksPulseAndRatingBadges) {
    const Color white = Color::white(), locked{0.5f, 0.5f, 0.5f, 0.5f};
    // 1800 passes level 1, so levels 1 and 2 are open and the pulse sits on level 2, the next one
    // to pass.
    MenuMainOld* m = makeMenu({1800, 0, 0, 0, 0, 0});
    EXPECT_EQ(menu_ui::textOf(button(m, 1), "Score")->text, "1800");
    EXPECT_EQ(menu_ui::textOf(button(m, 1), "ScoreShadowB")->text, "1800");
    for (int a = 1; a <= 6; ++a) {
        SCOPED_TRACE(a);
        const bool open = a <= 2;
        EXPECT_EQ(button(m, a)->getComponent<Button>()->interactable, open);
        EXPECT_EQ(button(m, a)->getComponent<ScalerHover>()->focus, a == 2);
        EXPECT_EQ(picture(m, a, "Image")->color, open ? white : locked);
        // Level 1 is skipped because it is the one level with a score; the texts of the others
        // must be empty.
        if (a > 1) {
            EXPECT_EQ(menu_ui::textOf(button(m, a), "ScoreShadowA")->text, "");
        }
    }
    // No badge sprites in the scene: the played level keeps its picture and
    // the gap is reported instead of reading outside the list.
    EXPECT_EQ(picture(m, 1, "Badge")->sprite, nullptr);
    EXPECT_TRUE(logged("no rating badges for level 1"));

    m->corvaneLevel1Badges = badgeList();
    // There is no list for level 6: it borrows the badges of level 5, so setting these two lists
    // covers both levels tested below.
    m->corvaneLevel5Badges = badgeList();
    // The badge index is the score's share of the level's top score times 3, rounded down and held
    // at the last badge. For level 1 the top is 2350: 1175 gives 0.5 x 3 = 1.5 and so "b1", while
    // 9999 would give 12 and is cut to 3. For level 6, 5000 of 10000 gives 1.5 as well.
    const struct {
        std::vector<std::int32_t> best;
        int a;
        const char* badge;
    } cases[] = {
        {{1800, 0, 0, 0, 0, 0}, 1, "b2"},  // floor(0.766 x 3)
        {{1175, 0, 0, 0, 0, 0}, 1, "b1"},  // half the top score
        {{2350, 0, 0, 0, 0, 0}, 1, "b3"},  // the top score
        {{9999, 0, 0, 0, 0, 0}, 1, "b3"},  // above the top: still the last badge
        {{1, 0, 0, 0, 0, 0}, 1, "b0"},     // any played level shows the first badge
        {{1, 1, 1, 1, 1, 5000}, 6, "b1"},  // level 6: level 5's badges against 10000
        {{1, 1, 1, 1, 1, 10000}, 6, "b3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.best[static_cast<std::size_t>(c.a - 1)]);
        SaveData::CorvaneLevelScores record;
        record.corvaneLevelScores = c.best;
        ASSERT_TRUE(SaveData::SaveLoadCorvaneLevelScores::Save(record));
        // The same menu is reused for all cases, so each reload also has to replace the badge left
        // by the case before it.
        m->LoadScores();
        ASSERT_NE(picture(m, c.a, "Badge")->sprite, nullptr);
        EXPECT_EQ(picture(m, c.a, "Badge")->sprite->name, c.badge);
        EXPECT_EQ(picture(m, c.a, "Badge")->color, white);
    }
}

TEST_F(LegacyMenuTest, EscapeGoesBackOneScreenPerReleaseAndQuitsFromTheMainScreen) {
    MenuMainOld* m = makeMenu();
    // Switched off first, so that finding it on after a frame proves the menu enabled the canvas
    // of the selected screen.
    m->mnuLevel->setEnabled(false);
    m->OpenMenu(AtMenu::CorvaneLevel);
    frame();
    EXPECT_TRUE(m->mnuLevel->enabled()) << "the selected screen's canvas is shown";
    // From the level screen the way back runs over the mode screen to the main screen, one step
    // for each release. Quitting takes a third release, made on the main screen.
    releaseEscape();
    EXPECT_EQ(m->getSelectedMenu(), AtMenu::Mode);
    releaseEscape();
    EXPECT_EQ(m->getSelectedMenu(), AtMenu::Main);
    EXPECT_FALSE(engine->quitRequested());
    releaseEscape();
    EXPECT_TRUE(engine->quitRequested());
}

TEST_F(LegacyMenuTest, OutsideSceneZeroTheSurvivingMenuIgnoresEscape) {
    MenuMainOld* m = makeMenu();
    m->OpenMenu(AtMenu::Mode);
    ASSERT_TRUE(world().loadSceneNow(2));
    // Asserted and not just expected, because `m` would dangle in the checks below had the scene
    // load destroyed the menu.
    ASSERT_EQ(MenuMainOld::instance(), m) << "the menu survives the scene load";
    releaseEscape();
    EXPECT_EQ(m->getSelectedMenu(), AtMenu::Mode);
    EXPECT_FALSE(engine->quitRequested());
}

TEST_F(LegacyMenuTest, ScreenOpenersStartTheirPanelAndSelectTheScreen) {
    // Puts a menu camera into the world; the check on `menuCamera` further down confirms that the
    // menu found it.
    buildObjects({menuCameraObject()});
    MenuMainOld* m = makeMenu();
    m->OpenMainMenu();
    // One second covers the 0.5 s slide, so positions are read from panels at rest.
    runFor(1.0);
    ASSERT_EQ(panelOf(m->mnuMain)->slidePos, SlidePos::Center);
    // The avatar screen pops in, while the main panel, being in the centre, slides out to the top.
    // The level panel was already off-screen and must not move.
    m->OpenAvatarSets();
    EXPECT_EQ(m->getSelectedMenu(), AtMenu::Avatar);
    runFor(1.0);
    EXPECT_TRUE(panelOf(m->mnuAvatar)->poppedIn);
    EXPECT_EQ(panelOf(m->mnuMain)->slidePos, SlidePos::Top) << "the main panel left";
    EXPECT_EQ(panelOf(m->mnuLevel)->slidePos, SlidePos::Bottom) << "screens at rest off-screen stay there";
    ASSERT_NE(m->menuCamera.get(), nullptr);

    // The general way to open a screen has to do both things the named openers do: select the
    // screen and bring in its panel.
    m->OpenMenu(AtMenu::CorvaneScoreboard);
    runFor(1.0);
    EXPECT_EQ(m->getSelectedMenu(), AtMenu::CorvaneScoreboard);
    EXPECT_EQ(panelOf(m->mnuCorvaneScoreboard)->slidePos, SlidePos::Center);
}

TEST_F(LegacyMenuTest, ACopyBroughtBackRemovesItselfAndTheInstanceReopensItsScreen) {
    MenuMainOld* m = makeMenu();
    m->OpenLevelMenu();
    runFor(1.0);
    // Changes the selection without moving a panel: the level screen is still in the centre while
    // the mode screen is the selected one. That difference shows below which of the two gets
    // reopened.
    m->SelectMenu(AtMenu::Mode);  // left for a level from the mode screen
    // Stands for the scene being loaded again with its own menu object. The copy has to go within
    // a frame, leaving the first menu as the instance, which then slides in the selected mode
    // screen.
    buildObjects({legacyMenu("Copy")});
    frame();
    EXPECT_EQ(world().find("Copy"), nullptr);
    EXPECT_EQ(MenuMainOld::instance(), m);
    runFor(1.0);
    EXPECT_EQ(panelOf(m->mnuMode)->slidePos, SlidePos::Center);
    EXPECT_NE(panelOf(m->mnuLevel)->slidePos, SlidePos::Center);
    EXPECT_EQ(m->getSelectedMenu(), AtMenu::Mode);
}

TEST_F(LegacyMenuTest, StartLevelLoadsTheLevelAndRetryStartsItAgain) {
    // Starting a level needs a GameManager, and its instance is read at the end. The frame after
    // the menu is built lets both components start.
    build({{"name", "GM"}, {"components", {{{"type", "GameManager"}}}}});
    MenuMainOld* m = makeMenu();
    frame();
    m->StartLevel(2);
    EXPECT_EQ(m->level, 2);
    // Long enough for the scene change to complete. The number passed to StartLevel() is the build
    // index of the scene, so scene 2 must be active now.
    runFor(4.0);
    EXPECT_EQ(world().activeSceneBuildIndex(), 2);
    m->RetryLevel();
    EXPECT_EQ(GameManager::instance()->mode, GameMode::Neutral);
}

TEST_F(LegacyMenuTest, GetFullGameOpensTheSettingsAddressWithTheGetItPath) {
    std::vector<std::string> opened;
    // Replaces the opener so that no browser starts. The lambda refers to the local `opened`, so
    // the old opener has to be put back before this test returns.
    UrlOpener old = setUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    const std::string oldUrl = Settings::get("fullGame.url");
    MenuMainOld* m = makeMenu();
    m->GetFullGame();
    // Not a web address: the menu has to log a refusal and not pass it on, so `opened` keeps just
    // the one entry from the first call.
    Settings::set("fullGame.url", "javascript:alert(1)//");
    m->GetFullGame();
    // Settings and opener are shared by the whole test program, so both are restored before the
    // results are checked.
    Settings::set("fullGame.url", oldUrl);
    setUrlOpener(old);
    EXPECT_EQ(opened, std::vector<std::string>{"https://tarnhold.example/get-it"});
    EXPECT_TRUE(logged("Refusing to open"));
}

// The legacy menu scene as shipped (not in the build list), through clicks.
class LegacyMenuSceneTest : public ShippedScenesTest {};

TEST_F(LegacyMenuSceneTest, TheSceneLoadsCleanlyAndItsButtonsLeadToALevel) {
    SaveData::CorvaneLevelScores record;
    record.corvaneLevelScores = std::vector<std::int32_t>{2350, 0, 0, 0, 0, 0};
    ASSERT_TRUE(SaveData::SaveLoadCorvaneLevelScores::Save(record));
    ASSERT_TRUE(world().loadSceneFileNow("scenes/legacy_menu.json"));
    // The message is built only when the check fails, so front() is not called on an empty list.
    // The same holds for the last check of the test.
    ASSERT_TRUE(logs.empty()) << logs.front();
    runFor(2.05);  // the fader's cover catches the pointer until the scene is uncovered
    MenuMainOld* m = MenuMainOld::instance();
    ASSERT_NE(m, nullptr);
    const std::string root = "LegacyMenuRoot/LegacyMenu/";
    // 2350 is the top score of level 1, so the badge is the last in the scene's list; the scene
    // numbers its badge pictures in its own way.
    EXPECT_EQ(world().find(root + "LegacyLevel/Panel/Level1/Badge")->getComponent<UiImage>()->sprite->name,
              "UI/LevelBadge_1");
    click(root + "LegacyMain/Panel/Play");
    // The screen needs 0.5 s to slide in, and its buttons must be in place before the next click.
    runFor(0.7);
    EXPECT_EQ(m->getSelectedMenu(), AtMenu::Mode);
    click(root + "LegacyMode/Panel/Corvane");
    runFor(0.7);
    EXPECT_EQ(m->getSelectedMenu(), AtMenu::CorvaneLevel);
    click(root + "LegacyLevel/Panel/Level3");  // locked: level 2 has no score
    // `level` still has its initial 0, which shows that the click on the locked button started
    // nothing.
    EXPECT_EQ(m->level, 0);
    click(root + "LegacyLevel/Panel/Level2");
    // Level 2 is open because level 1 was passed. Its button starts build index 3, so `level` is
    // one more than the number in the button's name.
    EXPECT_EQ(m->level, 3);
    EXPECT_TRUE(logs.empty()) << logs.front();
}

}  // namespace
}  // namespace th::test
