// The defence map scene played headless through the real input path: the
// player starts from the intro screen, scrolls the view to every tower site
// during the first pause, taps it, picks a tower from the build menu, and
// the towers alone beat all the waves. The HUD's move buttons scroll the
// view up to the map's edge.
#include <gtest/gtest.h>

#include <filesystem>

#include "../level/LevelTestSupport.h"
#include "devtools/Autoplay.h"
#include "level/GameManager.h"
#include "level/MenuInGame.h"
#include "level/LevelSettings.h"
#include "level/NPCWaveSpawner.h"
#include "level/PlayerController.h"
#include "pirates/NPCBugger.h"
#include "pirates/NPCSpawnPoint.h"
#include "pirates/TarnholdCamera.h"
#include "pirates/TarnholdLevel.h"
#include "pirates/Tower.h"
#include "pirates/TowerBase.h"
#include "pirates/TowerOptionsMenu.h"
#include "platform/core/Paths.h"
#include "platform/draw/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/UiGraphic.h"

namespace pirates_test {
namespace {

constexpr int kTarnholdScene = 8;
constexpr double kFrame = 1.0 / 60;

class TowerDefenceSceneTest : public th::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        th::setDataSearchPath({TARNHOLD_DATA_DIR, TARNHOLD_GEN_DIR});
        oldSaveDir_ = th::persistentDataPath();
        saveDir_ = th::test::uniqueTempDir("tarnhold-defence-");
        th::setPersistentDataPath(saveDir_.string());
        ASSERT_TRUE(th::world().loadBuildList());
        ASSERT_TRUE(th::world().loadSceneNow(kTarnholdScene)) << (logs.empty() ? "" : logs.back());
        frame(kFrame);
        gm = GameManager::instance();
        ASSERT_TRUE(gm);
        ASSERT_EQ(gm->mode, GameMode::Paused);
        cam = th::findObjectOfType<TarnholdCamera>();
        spawner = th::findObjectOfType<NPCWaveSpawner>();
        menu = th::findObjectOfType<TowerOptionsMenu>();
        ASSERT_TRUE(cam && spawner && menu);
        ASSERT_TRUE(LevelSettings::instance() && LevelSettings::instance()->levelType == LevelType::Tarnhold);
    }
    void TearDown() override {
        EngineTest::TearDown();
        th::setPersistentDataPath(oldSaveDir_);
        std::filesystem::remove_all(saveDir_);
    }

    /// Starts play with the intro screen's start button.
    void start() {
        frames(150, kFrame);  // the fader uncovers the scene and the intro screen comes in
        th::GameObject* startButton = th::world().find("MenuInGame/Intro Menu/Intro Panel/Start");
        ASSERT_TRUE(startButton);
        click(startButton->getComponent<th::RectLayout>()->position());
        ASSERT_EQ(gm->mode, GameMode::Playing);
        frames(90, kFrame);  // and slides away
    }
    /// A mouse click at a screen point: pressed on one frame, released on the next.
    void click(th::Vec2 at) {
        th::InputFrame down;
        down.mousePosition = at;
        down.mouseHeld[0] = down.mousePressed[0] = true;
        frame(kFrame, down);
        th::InputFrame up;
        up.mousePosition = at;
        up.mouseReleased[0] = true;
        frame(kFrame, up);
    }
    void clickButton(const char* path) {
        th::GameObject* button = th::world().find(path);
        ASSERT_TRUE(button) << path;
        EXPECT_EQ(button->tag, "InGameUI") << "a press on the button must not reach the sea";
        click(button->getComponent<th::RectLayout>()->position());
    }
    void tapWorld(th::Vec3 at) {
        const th::Vec3 s = th::Camera::main()->worldToScreenPoint(at);
        click({s.x, s.y});
    }
    /// Scrolls with the arrow keys until `at` lies well inside the view, then
    /// waits for the view to settle on its goal.
    void bringIntoView(th::Vec3 at) {
        const th::Camera* view = th::Camera::main();
        const float h = view->orthographicSize - 1.5f;                   // clear of the HUD bars
        const float w = view->orthographicSize * view->aspect() - 0.9f;  // clear of the side buttons
        for (int guard = 0; guard < 600; ++guard) {
            const th::Vec2 goal = cam->moveTowards;
            th::InputFrame in;
            auto hold = [&](th::Key k) { in.keysHeld.set(static_cast<std::size_t>(k)); };
            if (at.x > goal.x + w) hold(th::Key::Right);
            if (at.x < goal.x - w) hold(th::Key::Left);
            if (at.y > goal.y + h) hold(th::Key::Up);
            if (at.y < goal.y - h) hold(th::Key::Down);
            const bool settled = th::distance(cam->transform().position().xy(), goal) < 0.05f;
            if (in.keysHeld.none() && settled) return;
            frame(kFrame, in);
        }
        ADD_FAILURE() << "could not bring (" << at.x << ", " << at.y << ") into view";
    }

    GameManager* gm = nullptr;
    TarnholdCamera* cam = nullptr;
    NPCWaveSpawner* spawner = nullptr;
    TowerOptionsMenu* menu = nullptr;

private:
    std::string oldSaveDir_;
    std::filesystem::path saveDir_;
};

TEST_F(TowerDefenceSceneTest, TowersBuiltInTheFirstPauseBeatEveryWave) {
    start();
    ASSERT_TRUE(spawner->isInDelay()) << "the level opens with a pause";
    std::vector<TowerBase*> sites = th::findObjectsOfType<TowerBase>();
    ASSERT_EQ(sites.size(), 6u);
    for (TowerBase* site : sites) {
        ASSERT_EQ(site->towerOptionsMenu.get(), menu);
        ASSERT_TRUE(site->buildIcon && site->buildIcon->activeSelf());
    }

    // A rapid-fire tower on every site, each reached by scrolling the view.
    for (TowerBase* site : sites) {
        SCOPED_TRACE(site->gameObject()->name);
        bringIntoView(site->transform().position());
        tapWorld(site->transform().position());
        ASSERT_TRUE(site->selected);
        ASSERT_TRUE(menu->towerOptionsCanvas->enabled());
        clickButton("Build Menu/Build Panel/Rapid Fire");
        ASSERT_TRUE(site->erectedTower) << "the build button raised a tower";
        EXPECT_EQ(site->erectedTower->name, "RapidFireTower");
        EXPECT_FALSE(site->buildIcon->activeSelf());
        EXPECT_FALSE(menu->towerOptionsCanvas->enabled());
        for (TowerBase* other : sites) EXPECT_FALSE(other->selected) << "the press on the button reached a site";
    }
    EXPECT_TRUE(spawner->isInDelay()) << "all six were built within the first pause";

    // The towers alone play the level out (no cannon fires on the defence map).
    for (int i = 0; i < 60 * 60 * 5 && gm->mode == GameMode::Playing; ++i) frame(kFrame);
    PlayerController* player = gm->player.get();
    ASSERT_TRUE(player);
    EXPECT_EQ(gm->mode, GameMode::LevelComplete) << "lost at wave " << spawner->getWave();
    EXPECT_TRUE(spawner->ended);
    EXPECT_GE(player->score, 25.0f * 10 * 3) << "every sunk pirate was shot by the towers";
    int fired = 0;
    for (Tower* tower : th::findObjectsOfType<Tower>()) fired += tower->fireTime > 0 ? 1 : 0;
    EXPECT_GE(fired, 4);
}

TEST_F(TowerDefenceSceneTest, LongRangeChoiceAndMoveButtonsToTheMapEdge) {
    start();
    TowerBase* nearTreasure = th::findObjectOfType<TowerBase>();
    tapWorld(nearTreasure->transform().position());
    clickButton("Build Menu/Build Panel/Long Range");
    ASSERT_TRUE(nearTreasure->erectedTower);
    EXPECT_EQ(nearTreasure->erectedTower->name, "LongRangeTower");

    auto* map = th::findObjectOfType<TarnholdLevel>();
    ASSERT_TRUE(map);
    EXPECT_FLOAT_EQ(map->mapBounds.max().x, 7.5f);
    EXPECT_FLOAT_EQ(map->mapBounds.max().y, 7.5f);
    for (const char* path : {"Move Buttons/Move Right", "Move Buttons/Move Up"}) {
        SCOPED_TRACE(path);
        th::GameObject* button = th::world().find(path);
        ASSERT_TRUE(button);
        th::InputFrame hover;
        hover.mousePosition = button->getComponent<th::RectLayout>()->position();
        for (int i = 0; i < 120; ++i) frame(kFrame, hover);
        EXPECT_TRUE(button->getComponent<MenuTarnholdHUDMoveButton>()->isPressed);
    }
    frames(60, kFrame);
    const float halfHeight = th::Camera::main()->orthographicSize;
    const float halfWidth = halfHeight * th::Camera::main()->aspect();
    const th::Vec3 view = cam->transform().position();
    EXPECT_GE(view.x + halfWidth, 7.5f - 0.01f) << "the view reached the right edge";
    EXPECT_LT(view.x + halfWidth, 7.5f + 0.15f);
    EXPECT_GE(view.y + halfHeight, 7.5f - 0.01f);
    EXPECT_LT(view.y + halfHeight, 7.5f + 0.15f);
    EXPECT_EQ(view.z, 0);
}

TEST_F(TowerDefenceSceneTest, SitesInViewBelowTheHudAndTheFirstPawnNeverInASite) {
    start();
    // The HUD bar and the move buttons, as screen rectangles.
    std::vector<th::UiRect> covers;
    for (const char* path : {"MenuInGame/HUD/Top Bar", "Move Buttons/Move Up", "Move Buttons/Move Down",
                             "Move Buttons/Move Left", "Move Buttons/Move Right"}) {
        th::GameObject* o = th::world().find(path);
        ASSERT_TRUE(o) << path;
        covers.push_back(o->getComponent<th::RectLayout>()->screenRect());
    }
    std::vector<TowerBase*> sites = th::findObjectsOfType<TowerBase>();
    for (TowerBase* site : sites) {
        const th::Vec3 s = th::Camera::main()->worldToScreenPoint(site->transform().position());
        SCOPED_TRACE(site->gameObject()->name);
        EXPECT_TRUE(s.x > 0 && s.y > 0 && s.x < 540 && s.y < 960) << "in view at the start";
        for (const th::UiRect& r : covers) EXPECT_FALSE(r.contains({s.x, s.y})) << "not under the HUD";
    }
    // The wave banner is made at the spawner and rises about 1 unit: below the bar.
    const th::Vec3 banner =
        th::Camera::main()->worldToScreenPoint(spawner->transform().position() + th::Vec3{0, 1.25f, 0});
    EXPECT_LT(banner.y, covers[0].min.y) << "the wave banner stays below the HUD bar";
    // The map's own HUD: its name, no cannon gauges, its own intro.
    auto* screens = th::findObjectOfType<MenuInGame>();
    ASSERT_TRUE(screens);
    EXPECT_EQ(screens->level->text, "TARNHOLD");
    for (const auto& g : screens->gunPanels) EXPECT_FALSE(g->activeInHierarchy());
    EXPECT_EQ(screens->introTexts.front()->text, "HOLD THE HARBOUR");

    // First pawns, pulled into view from every spawn point, at the start view
    // and at the lowest view the camera can take.
    for (float viewY : {cam->transform().position().y, -2.5f}) {
        th::Camera::main()->transform().setPosition({0, viewY, 0});
        for (NPCSpawnPoint* point : th::findObjectsOfType<NPCSpawnPoint>()) {
            for (int i = 0; i < 40; ++i) {
                NPCBugger* pawn = point->Spawn(spawner->npcPrefabs[0], spawner->target.get(), true);
                ASSERT_TRUE(pawn);
                const th::Vec3 at = pawn->transform().position();
                for (TowerBase* site : sites) {
                    const th::Vec3 c = site->transform().position();
                    EXPECT_FALSE(std::abs(at.x - c.x) < 0.55f + 0.45f && std::abs(at.y - c.y) < 0.55f + 0.45f)
                        << point->gameObject()->name << " put a pawn at " << at.x << "," << at.y << " on "
                        << site->gameObject()->name;
                }
                th::destroyImmediate(pawn->gameObject());
            }
        }
    }
}

TEST_F(TowerDefenceSceneTest, TheBotBuildsItsPlanThroughTaps) {
    AutoplayBot bot(AutoplaySkill::of(0.5f), 3);
    bot.towers = *TowerPlan::parse("LR-R");
    for (int i = 0; i < 60 * 12; ++i) {
        th::InputFrame in;
        bot.play(in);
        frame(kFrame, in);
    }
    std::vector<TowerBase*> sites = th::findObjectsOfType<TowerBase>();
    const char* want[] = {"LongRangeTower", "RapidFireTower", nullptr, "RapidFireTower", nullptr, nullptr};
    for (std::size_t i = 0; i < sites.size(); ++i) {
        SCOPED_TRACE(sites[i]->gameObject()->name);
        th::GameObject* tower = sites[i]->erectedTower.get();
        if (want[i]) {
            ASSERT_TRUE(tower);
            EXPECT_EQ(tower->name, want[i]);
        } else {
            EXPECT_FALSE(tower);
        }
    }
    EXPECT_TRUE(spawner->isInDelay() || spawner->getWave() == 0) << "built in the first pause";
}

}  // namespace
}  // namespace pirates_test
