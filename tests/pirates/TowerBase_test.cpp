// Tower sites and the build menu: taps through the player's input select a
// site and move the selection, sites open only in the pauses between waves
// of a real wave spawner, the menu raises a tower once and follows the game
// mode.
#include <gtest/gtest.h>

#include "PiratesTestSupport.h"
#include "level/NPCWaveSpawner.h"
#include "pirates/NPCSpawnPoint.h"
#include "pirates/Tower.h"
#include "pirates/TowerBase.h"
#include "pirates/TowerOptionsMenu.h"
#include "platform/draw/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectLayout.h"

namespace pirates_test {
namespace {

constexpr th::Color kNormal{0.8f, 0.8f, 0.8f, 1};
constexpr th::Color kSelected{1, 0.9f, 0.2f, 1};

class TowerBaseTest : public PirateTest {
protected:
    void SetUp() override {
        PirateTest::SetUp();
        th::GameObject* cam = make("Main Camera");
        cam->tag = "MainCamera";
        camera = cam->addComponent<th::Camera>();
        makeLevel(LevelType::Tarnhold);
        th::GameObject* menuObject = make("Build Menu");
        canvas = menuObject->addComponent<th::Canvas>();
        menu = menuObject->addComponent<TowerOptionsMenu>();
        menu->towerOptionsCanvas = canvas;
        towerA = makeTemplate(R"({ "name": "TowerA", "components": [ { "type": "Tower" } ] })", "towerA");
        towerB = makeTemplate(R"({ "name": "TowerB", "components": [ { "type": "Tower" } ] })", "towerB");
    }

    /// A site at `at` with a tap collider and its build icon; started by one frame.
    TowerBase* site(th::Vec3 at) {
        th::GameObject* o = make("Site", at);
        o->addComponent<th::BoxCollider2D>()->size = {1.2f, 1.2f};
        th::GameObject* icon = th::world().create("BuildIcon", o);
        icon->addComponent<th::SpriteRenderer>()->color = kNormal;
        auto* s = o->addComponent<TowerBase>();
        s->towerOptionsMenu = menu;
        s->towerGuns = {towerA, towerB};
        s->selectedColor = kSelected;
        step();
        return s;
    }
    /// A mouse click on the world point `at`: pressed on one frame, released on the next.
    void tapAt(th::Vec3 at) {
        const th::Vec3 s = camera->worldToScreenPoint(at);
        th::InputFrame down;
        down.mousePosition = {s.x, s.y};
        down.mouseHeld[0] = down.mousePressed[0] = true;
        frame(kStep, down);
        th::InputFrame up;
        up.mousePosition = {s.x, s.y};
        up.mouseReleased[0] = true;
        frame(kStep, up);
    }
    void tap(TowerBase* s) { tapAt(s->transform().position()); }
    static th::Color iconTint(const TowerBase* s) { return s->buildIcon->getComponent<th::SpriteRenderer>()->color; }
    static bool iconShown(const TowerBase* s) { return s->buildIcon->activeSelf(); }
    bool menuShown() const { return canvas->enabled(); }

    th::Camera* camera = nullptr;
    th::Canvas* canvas = nullptr;
    TowerOptionsMenu* menu = nullptr;
    const th::Template* towerA = nullptr;
    const th::Template* towerB = nullptr;
};

TEST_F(TowerBaseTest, ATapSelectsASiteAndATapOnAnotherMovesTheSelection) {
    TowerBase* a = site({-2, 1, 0});
    TowerBase* b = site({2, 1, 0});
    EXPECT_EQ(a->buildIcon.get(), th::world().find("Site/BuildIcon"));
    EXPECT_EQ(a->normalColor, kNormal);
    EXPECT_FALSE(menuShown()) << "the menu starts hidden";

    tapAt({0, 3, 0});  // open water
    EXPECT_FALSE(a->selected || b->selected);

    tap(a);
    EXPECT_TRUE(a->selected);
    EXPECT_EQ(iconTint(a), kSelected);
    EXPECT_EQ(menu->selectedTowerBase.get(), a);
    EXPECT_TRUE(menuShown());

    tap(b);
    EXPECT_FALSE(a->selected);
    EXPECT_EQ(iconTint(a), kNormal) << "the other site's icon returns to its normal tint";
    EXPECT_TRUE(b->selected);
    EXPECT_EQ(iconTint(b), kSelected);
    EXPECT_EQ(menu->selectedTowerBase.get(), b);

    // Closing the menu deselects.
    menu->hide();
    EXPECT_FALSE(b->selected);
    EXPECT_EQ(iconTint(b), kNormal);
    EXPECT_FALSE(menu->selectedTowerBase);
    step();
    EXPECT_FALSE(menuShown());
}

TEST_F(TowerBaseTest, TheBuildMenuRaisesOneTowerPerSite) {
    TowerBase* a = site({-2, 1, 0});
    TowerBase* b = site({2, 1, 0});
    tap(a);
    menu->erectTower(1);
    th::GameObject* tower = a->erectedTower.get();
    ASSERT_TRUE(tower);
    EXPECT_EQ(tower->name, "TowerB");
    EXPECT_EQ(tower->parent(), a->gameObject());
    EXPECT_EQ(tower->transform().position(), (th::Vec3{-2, 1, 0}));
    EXPECT_FALSE(iconShown(a));
    EXPECT_FALSE(a->selected);
    EXPECT_FALSE(menu->selectedTowerBase);
    step();
    EXPECT_FALSE(menuShown());

    // Built for good: no second tower, no reopening, no selection.
    a->erectTower(0);
    EXPECT_EQ(a->erectedTower.get(), tower);
    EXPECT_EQ(a->gameObject()->children().size(), 2u);
    a->ActivateTower();
    EXPECT_FALSE(iconShown(a));
    a->MouseClick();
    EXPECT_FALSE(a->selected);

    // Choices that name no template build nothing.
    for (int bad : {2, -1}) b->erectTower(bad);
    b->towerGuns.push_back(nullptr);
    b->erectTower(2);
    EXPECT_FALSE(b->erectedTower);
    EXPECT_TRUE(iconShown(b));
    // Without a selection the menu's buttons do nothing.
    menu->erectTower(0);
    EXPECT_FALSE(b->erectedTower);
}

// The build menu's panel is authored at the top edge; for a site in the
// upper half of the view it moves to the bottom edge (mirrored), so the
// selected site is never under it.
TEST_F(TowerBaseTest, TheMenuPanelKeepsClearOfTheSelectedSite) {
    th::GameObject* panelObject = th::world().create("Build Panel", menu->gameObject());
    auto* panel = panelObject->addComponent<th::RectLayout>();
    panel->anchorMin = panel->anchorMax = {0.5f, 1};
    panel->pivot = {0.5f, 1};
    panel->anchoredPosition = {10, -200};
    menu->menuPanel = panel;
    TowerBase* low = site({0, -3, 0});
    TowerBase* high = site({0, 3, 0});
    step();  // the menu starts after the panel is set

    tap(high);
    ASSERT_TRUE(high->selected);
    EXPECT_TRUE(menu->panelAtBottom());
    EXPECT_EQ(panel->anchorMin, th::Vec2(0.5f, 0));
    EXPECT_EQ(panel->anchorMax, th::Vec2(0.5f, 0));
    EXPECT_EQ(panel->pivot, th::Vec2(0.5f, 0));
    EXPECT_EQ(panel->anchoredPosition, th::Vec2(10, 200));

    tap(low);
    ASSERT_TRUE(low->selected);
    EXPECT_FALSE(menu->panelAtBottom());
    EXPECT_EQ(panel->anchorMin, th::Vec2(0.5f, 1));
    EXPECT_EQ(panel->pivot, th::Vec2(0.5f, 1));
    EXPECT_EQ(panel->anchoredPosition, th::Vec2(10, -200));
}

TEST_F(TowerBaseTest, TheMenuShowsOnlyWhilePlaying) {
    TowerBase* a = site({0, 0, 0});
    tap(a);
    ASSERT_TRUE(menuShown());
    for (GameMode mode : {GameMode::Paused, GameMode::GameOver}) {
        gameManager->SetMode(mode);
        frame(0);
        EXPECT_FALSE(menuShown());
        EXPECT_TRUE(a->selected) << "the selection survives the pause";
        gameManager->SetMode(GameMode::Playing);
        frame(0);
        EXPECT_TRUE(menuShown());
    }
}

TEST_F(TowerBaseTest, ClosedHiddenOrSelectedSitesIgnoreTaps) {
    TowerBase* a = site({0, 0, 0});
    a->DeactivateTower();
    tap(a);
    EXPECT_FALSE(a->selected) << "a closed site";
    a->ActivateTower();
    tap(a);
    EXPECT_TRUE(a->selected);
    a->buildIcon->getComponent<th::SpriteRenderer>()->color = kNormal;
    tap(a);
    EXPECT_EQ(iconTint(a), kNormal) << "a tap on the selected site does nothing";
    // Closing keeps the selection; reopening clears it.
    a->DeactivateTower();
    EXPECT_TRUE(a->selected);
    a->ActivateTower();
    EXPECT_FALSE(a->selected);
    EXPECT_TRUE(iconShown(a));
}

// A wave spawner on the defence map opens the sites in every pause and closes
// them when a wave starts; a site chosen in the pause can still be built on.
TEST_F(TowerBaseTest, SitesOpenOnlyInThePausesBetweenWaves) {
    TowerBase* a = site({-2, 1, 0});
    TowerBase* b = site({2, 1, 0});
    a->DeactivateTower();
    b->DeactivateTower();

    th::GameObject* treasure = make("Treasure", {0, -4, 0});
    auto* point = make("Spawn", {0, 4, 0})->addComponent<NPCSpawnPoint>();
    point->randomRadius = 0.5f;
    auto* spawner = make("Spawner")->addComponent<NPCWaveSpawner>();
    spawner->target = treasure;
    spawner->spawnPoints = {point};
    const th::Template* pawn = makeTemplate(R"({ "name": "Pawn", "components": [ { "type": "NPCBugger" } ] })", "pawn");
    spawner->npcPrefabs = {pawn, pawn};
    spawner->maxWaves = 3;
    step();
    ASSERT_TRUE(spawner->isInDelay());
    EXPECT_TRUE(iconShown(a) && iconShown(b)) << "the first pause opens the sites";

    tap(a);
    ASSERT_TRUE(a->selected);
    ASSERT_GT(stepUntil([&] { return spawner->getWave() == 0; }), 0);
    EXPECT_FALSE(iconShown(a) || iconShown(b)) << "the wave closes the sites";
    EXPECT_TRUE(a->selected);
    EXPECT_TRUE(menuShown()) << "the menu opened before the wave stays";
    tap(b);
    EXPECT_FALSE(b->selected) << "a closed site cannot be picked during a wave";
    menu->erectTower(0);
    ASSERT_TRUE(a->erectedTower) << "the site chosen in the pause is built on during the wave";

    // Sink the wave: the next pause opens the free site only.
    const float paused = stepUntil([&] {
        for (NPCBugger* p : th::findObjectsOfType<NPCBugger>()) p->hitpoints = 0;
        return spawner->isInDelay();
    });
    ASSERT_GT(paused, 0);
    EXPECT_EQ(spawner->getWave(), 0);
    EXPECT_TRUE(iconShown(b));
    EXPECT_FALSE(iconShown(a));
    tap(b);
    EXPECT_TRUE(b->selected);
}

}  // namespace
}  // namespace pirates_test
