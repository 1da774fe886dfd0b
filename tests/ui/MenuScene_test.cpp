// The main-menu scene as shipped (build index 1), played through the real
// input path: the main menu leads to the level select, whose buttons start
// the levels that are open and refuse the locked ones, and to the two
// scoreboards; Escape walks back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "../platform/net/LoopbackHttpServer.h"
#include "MenuTestSupport.h"
#include "level/GameManager.h"
#include "platform/draw/Font.h"
#include "platform/draw/TextRasterizer.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiGraphic.h"
#include "progress/MenuCorvane.h"
#include "progress/MenuCorvaneMyScores.h"
#include "progress/MenuGlobalScoreboard.h"
#include "progress/MenuMain.h"
#include "progress/SaveData.h"
#include "platform/draw/Sprite.h"
#include "platform/draw/SpriteRenderer.h"
#include "level/NPCWaveSpawner.h"
#include "level/PlayerController.h"
#include "progress/GameApi.h"
#include "progress/MenuReturn.h"
#include "progress/PlayerProfile.h"
#include "progress/MenuAvatar.h"
#include "progress/MenuAvatarSelectItem.h"
#include "progress/PlayerAvatar.h"
#include "ui/Scaler.h"
#include "ui/SceneFadeInOut.h"

namespace th::test {
namespace {

/// The width on screen, in pixels, of `t`'s text drawn on one line.
float drawnWidth(const UiText& t) {
    const Font* f = t.font ? t.font : Resources::font(Font::kDefaultFile, 32);
    const float units = static_cast<float>(t.fontSize > 0 ? t.fontSize : f->size);
    const Canvas* canvas = t.gameObject()->getComponentInParent<Canvas>();
    const int px = static_cast<int>(std::lround(units * canvas->scaleFactor()));
    const auto picture = TextCache::instance().get({f->path, px, TextAlign::Center, 0, t.text});
    return picture ? static_cast<float>(picture->width()) : 0.0f;
}

/// Where `t`'s one-line text is drawn across, by its alignment in its rectangle.
std::pair<float, float> drawnSpan(const UiText& t) {
    const UiRect r = t.gameObject()->getComponent<RectLayout>()->screenRect();
    const float w = drawnWidth(t);
    const int column = static_cast<int>(t.alignment) % 3;
    const float left = column == 0 ? r.min.x : (column == 1 ? r.centre().x - w / 2 : r.max.x - w);
    return {left, left + w};
}

class MenuSceneTest : public ShippedScenesTest {
protected:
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

TEST_F(MenuSceneTest, MoreOpensTheItemListWhosePicksDressTheFigureAcrossReloads) {
    using P = PlayerAvatar::PartType;
    loadMenuScene();
    // At the first start's hair value the stubble is a hair colour, not pure red.
    const PlayerAvatar* figure = findObjectOfType<PlayerAvatar>();
    EXPECT_EQ(figure->partSprite(P::Beard)->color, figure->hairColor);
    EXPECT_GT(figure->hairColor.g, 0.3f) << "the beard stubble is pure red";
    click("MainMenu/Panel/Avatar");
    auto* avatarMenu = screen<MenuAvatar>("MenuAvatar");
    EXPECT_TRUE(avatarMenu->isCurrentMenu());
    settle();
    releaseEscape();  // back one step, as on every screen
    EXPECT_TRUE(screen<MenuMain>("MainMenu")->isCurrentMenu());
    settle();
    click("MainMenu/Panel/Avatar");
    settle();

    click("MenuAvatar/Panel/Content/Items");
    auto* items = screen<MenuAvatarSelectItem>("MenuAvatarSelectItem");
    ASSERT_NE(items, nullptr);
    EXPECT_TRUE(items->isCurrentMenu());
    settle();
    const auto* label = world().find("MenuAvatarSelectItem/PanelSelectItem/Content/PartLabel")->getComponent<UiText>();
    EXPECT_EQ(label->text, "Hat");
    click("MenuAvatarSelectItem/PanelSelectItem/Content/PartNext");
    EXPECT_EQ(label->text, "Hair");
    ASSERT_GE(items->options.size(), 3u);
    click("MenuAvatarSelectItem/PanelSelectItem/Content/Next");  // one page step
    auto* avatar = findObjectOfType<PlayerAvatar>();
    const auto* option = world().find("MenuAvatarSelectItem/PanelSelectItem/Items/Options/Option1");
    EXPECT_EQ(option->getComponentInChildren<UiImage>(true)->color, avatar->hairColor)
        << "hair options show in the figure's hair colour";
    click("MenuAvatarSelectItem/PanelSelectItem/Items/Options/Option1");
    const Sprite* picked = avatar->partSprite(P::Hair)->sprite;
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked, items->options[2]);
    EXPECT_TRUE(items->isCurrentMenu()) << "the list stays for the next pick";
    click("MenuAvatarSelectItem/PanelSelectItem/Content/PartPrevious");
    click("MenuAvatarSelectItem/PanelSelectItem/Content/PartPrevious");  // Hair, Hat, Head: wraps at the start
    EXPECT_EQ(label->text, "Head");
    releaseEscape();
    EXPECT_TRUE(avatarMenu->isCurrentMenu());

    // A level later (the menu scene is built again) the figure is the same.
    const std::string name = picked->name;
    logs.clear();  // the offline service's notes
    loadMenuScene();
    EXPECT_EQ(findObjectOfType<PlayerAvatar>()->partSprite(P::Hair)->sprite->name, name);
    EXPECT_EQ(PlayerProfile::Load().avatarParts.at("Hair").sheetName, "default");
}

TEST_F(MenuSceneTest, AfterAWonLevelMenuLandsOnTheLocalBoardWithTheNewRowPulsing) {
    SaveData::CorvaneTutorial noTutorial;  // its messages would freeze the level
    noTutorial.corvaneTutorialEnabled = false;
    ASSERT_TRUE(SaveData::SaveLoadCorvaneTutorial::Save(noTutorial));
    ASSERT_TRUE(world().loadSceneNow(2));
    runFor(2.1);
    click("MenuInGame/Intro Menu/Intro Panel/Start");
    runFor(0.5);
    logs.clear();
    auto* spawner = findObjectOfType<NPCWaveSpawner>();
    ASSERT_NE(spawner, nullptr);
    GameManager::instance()->player->score = 5000;  // a passing score
    spawner->EndGame();                             // the last wave is beaten
    EXPECT_EQ(GameManager::instance()->menuOnReturn, MenuOnReturn::LocalScoreboard);
    runFor(3.0);  // the end screen slides in and counts the tally
    click("MenuInGame/Level Complete Menu/Complete Panel/Menu");
    runFor(2.1);
    ASSERT_EQ(world().activeSceneBuildIndex(), 1);
    runFor(0.8);
    auto* board = screen<MenuCorvaneMyScores>("MyScoresMenu");
    EXPECT_TRUE(board->isCurrentMenu());
    EXPECT_TRUE(board->panel()->isInView());
    // The game just played is the table's only row, and pulses.
    EXPECT_TRUE(board->scoresList[0]->getComponent<Scaler>()->enabled());
    EXPECT_FALSE(board->scoresList[1]->getComponent<Scaler>()->enabled());
    EXPECT_GE(std::stoi(menu_ui::textOf(board->scoresList[0].get(), "CollectiveScore")->text), 5000)
        << "the score and the end bonus";
    EXPECT_EQ(GameManager::instance()->menuOnReturn, MenuOnReturn::Main);  // spent
    // Back goes to the level select, then the title screen.
    releaseEscape();
    EXPECT_TRUE(screen<MenuCorvane>("LevelMenu")->isCurrentMenu());
    settle();
    releaseEscape();
    EXPECT_TRUE(screen<MenuMain>("MainMenu")->isCurrentMenu());
}

TEST_F(MenuSceneTest, AfterOpenWatersEndsMenuLandsOnTheWorldBoard) {
    ASSERT_TRUE(world().loadSceneNow(7));
    runFor(2.1);
    click("MenuInGame/Intro Menu/Intro Panel/Start");
    // Nobody fires: a pirate reaches the treasure, which ends open waters
    // with its score.
    const auto over = [] { return GameManager::instance()->mode == GameMode::LevelComplete; };
    for (int i = 0; i < 3000 && !over(); ++i) frame(0.05);
    ASSERT_TRUE(over());
    EXPECT_EQ(GameManager::instance()->menuOnReturn, MenuOnReturn::GlobalScoreboard);
    logs.clear();
    runFor(3.0);  // the end screen slides in and counts the tally
    click("MenuInGame/Level Complete Menu/Complete Panel/Menu");
    runFor(2.1);
    ASSERT_EQ(world().activeSceneBuildIndex(), 1);
    runFor(0.8);
    auto* board = screen<MenuGlobalScoreboard>("GlobalScoresMenu");
    EXPECT_TRUE(board->isCurrentMenu());
    EXPECT_TRUE(board->panel()->isInView());
    logs.clear();  // the offline service's notes
}

TEST_F(MenuSceneTest, ARequestIsDroppedWhenAnotherLevelIsPlayedFirst) {
    ASSERT_TRUE(world().loadSceneNow(7));
    runFor(0.2);
    logs.clear();
    menu_return::showAfterGame(MenuOnReturn::GlobalScoreboard);  // open waters ended
    GameManager::instance()->NewGame(7);                         // RETRY
    EXPECT_EQ(GameManager::instance()->menuOnReturn, MenuOnReturn::Main);
    menu_return::showAfterGame(MenuOnReturn::GlobalScoreboard);
    GameManager::instance()->ExitToMenu();
    runFor(2.1);
    ASSERT_EQ(world().activeSceneBuildIndex(), 1);
    runFor(0.1);
    EXPECT_TRUE(screen<MenuGlobalScoreboard>("GlobalScoresMenu")->isCurrentMenu());
}

TEST_F(MenuSceneTest, TheWorldBoardSaysWhenTheServiceCannotBeReachedAndKeepsTheOldBoard) {
    loadMenuScene();
    click("MainMenu/Panel/Play");
    settle();
    click("LevelMenu/Panel/WorldScores");
    settle();
    auto* board = screen<MenuGlobalScoreboard>("GlobalScoresMenu");
    const auto* status = world().find("GlobalScoresMenu/Panel/Status")->getComponent<UiText>();
    EXPECT_TRUE(status->gameObject()->activeSelf());
    EXPECT_EQ(status->text, MenuGlobalScoreboard::unreachableText);
    EXPECT_EQ(menu_ui::textOf(board->scoresList[0].get(), "Username")->text, "");
    EXPECT_EQ(menu_ui::textOf(board->scoresList[0].get(), "Rank")->text, "1");
    EXPECT_EQ(menu_ui::textOf(board->scoresList[9].get(), "Rank")->text, "10");

    MenuGlobalScoreboard::lastBoard() = R"({"success": true, "data": [{"username": "Ysolde", "final_score": "1234"}]})";
    releaseEscape();
    settle();
    click("LevelMenu/Panel/WorldScores");
    settle();
    EXPECT_EQ(status->text, MenuGlobalScoreboard::oldBoardText);
    EXPECT_EQ(menu_ui::textOf(board->scoresList[0].get(), "Username")->text, "Ysolde");
}

TEST_F(MenuSceneTest, ANameTypedOfflineIsKeptShownAtStartAndSentWhenTheServiceAnswers) {
    loadMenuScene();
    click("MainMenu/Panel/NameField");
    InputFrame erase;
    erase.pressKey(Key::Backspace);
    for (std::size_t i = GameManager::instance()->username.size(); i > 0; --i) {
        frame(0.02, erase);
        frame(0.02);
    }
    InputFrame typing;
    typing.text = "Ysolde";
    frame(0.02, typing);
    InputFrame enter;
    enter.pressKey(Key::Return);
    frame(0.02, enter);
    frame(0.02);
    EXPECT_EQ(GameManager::instance()->username, "Ysolde");
    PlayerProfile kept = PlayerProfile::Load();
    EXPECT_EQ(kept.pendingUsername, "Ysolde") << "no service here: the name is still to be sent";
    EXPECT_EQ(kept.username, "") << "not accepted by the service yet";
    frames(3);
    const MenuMain* first = screen<MenuMain>("MainMenu");
    EXPECT_EQ(menu_ui::textOf(first->usernameStatus.get(), "Message")->text,
              "No connection: the name is kept and sent later.");

    GameManager::instance()->username = "Pellam";  // as after a restart
    logs.clear();
    loadMenuScene();
    auto* main = screen<MenuMain>("MainMenu");
    EXPECT_EQ(main->nameInputField->text(), "Ysolde");
    EXPECT_EQ(GameManager::instance()->username, "Ysolde");

    // At a later start the service answers again: the name it has for the
    // device does not replace the kept one, which is sent now.
    LoopbackHttpServer service([](const LoopbackHttpServer::Request& r) {
        if (r.method == "GET")
            return LoopbackHttpServer::Reply{200, R"({"success": true, "message": "", "data": "Pellam"})"};
        return LoopbackHttpServer::Reply{200, R"({"success": true, "message": "Welcome aboard"})"};
    });
    Settings::set("service.baseUrl", service.url("/service"));
    destroyImmediate(GameApi::instance()->gameObject());  // a new run, a new client
    logs.clear();
    loadMenuScene();
    main = screen<MenuMain>("MainMenu");
    for (int i = 0; i < 200 && !PlayerProfile::Load().pendingUsername.empty(); ++i) frame(0.02);
    EXPECT_EQ(PlayerProfile::Load().pendingUsername, "");
    EXPECT_EQ(PlayerProfile::Load().username, "Ysolde");
    EXPECT_EQ(GameManager::instance()->username, "Ysolde");
    EXPECT_EQ(main->nameInputField->text(), "Ysolde");
    bool sent = false;
    for (const auto& r : service.requests())
        sent = sent || (r.method == "POST" && r.body.find("Ysolde") != std::string::npos);
    EXPECT_TRUE(sent);
    EXPECT_EQ(menu_ui::textOf(main->usernameStatus.get(), "Message")->text, "Welcome aboard");
    logs.clear();
}

TEST_F(MenuSceneTest, ScoresKeepClearOfTheButtonsBelowThemAndOfTheirRowsEdges) {
    passLevels(5);
    loadMenuScene();
    click("MainMenu/Panel/Play");
    settle();
    const UiRect score = world().find("LevelMenu/Panel/Level5/Score")->getComponent<RectLayout>()->screenRect();
    const UiRect tarnhold = world().find("LevelMenu/Panel/Tarnhold")->getComponent<RectLayout>()->screenRect();
    EXPECT_GT(score.min.y, tarnhold.max.y) << "level 5's score sits on the TARNHOLD button";

    // Board rows: the score column (and the header above it) ends inside
    // the row's rounded edge, with room for a five-digit total on the
    // device's own board.
    for (const char* board : {"MyScoresMenu/Panel/", "GlobalScoresMenu/Panel/"}) {
        SCOPED_TRACE(board);
        const std::string b = board;
        const UiRect row = world().find(b + "Row1")->getComponent<RectLayout>()->screenRect();
        const UiRect total = world().find(b + "Row1/CollectiveScore")->getComponent<RectLayout>()->screenRect();
        const UiRect header = world().find(b + "Header/H5")->getComponent<RectLayout>()->screenRect();
        EXPECT_LT(total.max.x, row.max.x - 15);
        EXPECT_LT(header.max.x, row.max.x - 15);
        if (b == "MyScoresMenu/Panel/") {
            EXPECT_GE(total.size().x, 150);
        }
    }

    // World board: the header words and a row of the widest entries the
    // service stores (a 16-character name of the widest letter, a 6-digit
    // score, a day's worth of seconds) keep a gap between neighbours and
    // stay inside their boxes.
    MenuGlobalScoreboard::lastBoard() =
        R"({"success": true, "data": [{"username": "WWWWWWWWWWWWWWWW", "platform": "Android", "hits": "100",)"
        R"("taps": "100", "wave": "120", "seconds": "86400", "final_score": "999999"}]})";
    releaseEscape();
    settle();
    click("LevelMenu/Panel/WorldScores");
    settle();
    const std::vector<std::vector<std::string>> lines{
        {"Header/H0", "Header/H1", "Header/H2", "Header/H3", "Header/H4", "Header/H5"},
        {"Row1/Username", "Row1/Platform", "Row1/Accuracy", "Row1/Wave", "Row1/Time", "Row1/CollectiveScore"}};
    for (const auto& line : lines) {
        for (std::size_t i = 1; i < line.size(); ++i) {
            const auto* a = world().find("GlobalScoresMenu/Panel/" + line[i - 1])->getComponent<UiText>();
            const auto* b = world().find("GlobalScoresMenu/Panel/" + line[i])->getComponent<UiText>();
            ASSERT_FALSE(a->text.empty() || b->text.empty()) << line[i];
            EXPECT_GE(drawnSpan(*b).first - drawnSpan(*a).second, 20) << a->text << " and " << b->text;
        }
        for (const std::string& cell : line) {
            const auto* t = world().find("GlobalScoresMenu/Panel/" + cell)->getComponent<UiText>();
            EXPECT_LE(drawnWidth(*t), t->gameObject()->getComponent<RectLayout>()->screenRect().size().x) << t->text;
        }
    }
    logs.clear();
}

// Every label drawn across a button of a menu screen keeps to the button's
// straight middle (its ends are rounded), on the game's menu and on the
// legacy one; measured as one line, as the text is drawn when it fits.
TEST_F(MenuSceneTest, ButtonLabelsKeepInsideTheirButtons) {
    for (const char* scene : {"scenes/menu.json", "scenes/legacy_menu.json"}) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(world().loadSceneFileNow(scene));
        frames(2);
        int labels = 0;
        for (Button* b : findObjectsOfType<Button>(true)) {
            const UiRect box = b->gameObject()->getComponent<RectLayout>()->screenRect();
            for (UiText* t : b->gameObject()->getComponentsInChildren<UiText>(true)) {
                const UiRect r = t->gameObject()->getComponent<RectLayout>()->screenRect();
                if (t->text.empty() || r.size().x < 0.9f * box.size().x) continue;  // not a label across it
                EXPECT_LE(drawnWidth(*t), 0.85f * box.size().x) << t->text;
                ++labels;
            }
        }
        EXPECT_GE(labels, 4);
        logs.clear();  // the offline service's notes
    }
}

}  // namespace
}  // namespace th::test
