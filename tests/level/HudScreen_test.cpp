// The level HUD and the defence map's controls as shipped, on every screen
// shape a player may hold (4:3 to 21:9 upright, a phone with a notch and a
// gesture bar, desktop windows on their side): every text and button lies
// inside the screen's safe area, the pause control sits in the lower half
// clear of the spawn row and the treasure and does what Escape does, the
// defence map's sites stay clear of the HUD and its buttons of the treasure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LevelTestSupport.h"
#include "game/GamePlatform.h"
#include "level/GameManager.h"
#include "level/MenuInGame.h"
#include "level/Treasure.h"
#include "pirates/NPCSpawnPoint.h"
#include "pirates/TowerBase.h"
#include "platform/draw/Camera.h"
#include "platform/draw/MediaSystem.h"
#include "platform/draw/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiGraphic.h"
#include "ui/AnimatedPanel.h"

namespace th::test {
namespace {

struct Shape {
    const char* name;
    int w, h;
    SafeInsets insets;
};

// Phones upright from 4:3 to 21:9, one with a notch and a gesture bar
// (insets as such a phone reports them, in pixels), and desktop windows on
// their side.
const Shape kShapes[] = {
    {"360x640", 360, 640, {}},
    {"360x800", 360, 800, {}},
    {"390x844 notch", 1170, 2532, {0, 141, 0, 102}},
    {"412x915", 412, 915, {}},
    {"540x1200 (20:9)", 540, 1200, {}},
    {"1080x2520 (21:9) punch hole", 1080, 2520, {0, 110, 0, 60}},
    {"768x1024 (4:3)", 768, 1024, {}},
    {"844x390 window", 844, 390, {}},
    {"960x540 window", 960, 540, {}},
};

std::string describe(const UiRect& r) {
    return "(" + std::to_string(r.min.x) + ", " + std::to_string(r.min.y) + ")-(" + std::to_string(r.max.x) + ", " +
           std::to_string(r.max.y) + ")";
}

class HudShapesTest : public LevelSceneTest {
protected:
    void open(int scene, const Shape& s) {
        MediaSystem::current()->setScreenSize(s.w, s.h, false);
        Screen::setSafeInsets(s.insets);
        ASSERT_TRUE(world().loadSceneNow(scene));
        frame(kStep);
        gm = GameManager::instance();
        menu = findObjectOfType<MenuInGame>();
        ASSERT_NE(gm, nullptr);
        ASSERT_NE(menu, nullptr);
        gm->SetMode(GameMode::Playing);
        for (int i = 0; i < 60; ++i) frame(kStep);  // the intro's panel slides away
    }

    UiRect safeArea() const {
        const SafeInsets in = Screen::safeInsets();
        return {{in.left, in.bottom},
                {static_cast<float>(Screen::width()) - in.right, static_cast<float>(Screen::height()) - in.top}};
    }
    static bool inside(const UiRect& r, const UiRect& area) {
        constexpr float kSlack = 0.5f;  // rounding of a pixel's half
        return r.min.x >= area.min.x - kSlack && r.min.y >= area.min.y - kSlack && r.max.x <= area.max.x + kSlack &&
               r.max.y <= area.max.y + kSlack;
    }
    static bool overlaps(const UiRect& a, const UiRect& b) {
        return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
    }
    /// A world box's rectangle on the screen.
    static UiRect onScreen(Vec3 centre, float half) {
        const Camera* cam = Camera::main();
        const Vec3 lo = cam->worldToScreenPoint(centre - Vec3{half, half, 0});
        const Vec3 hi = cam->worldToScreenPoint(centre + Vec3{half, half, 0});
        return {{lo.x, lo.y}, {hi.x, hi.y}};
    }
    UiRect treasureOnScreen() const {
        const Treasure* t = findObjectOfType<Treasure>();
        EXPECT_NE(t, nullptr);
        return t ? onScreen(t->transform().position(), 0.7f) : UiRect{};
    }
    RectLayout* pauseButton() const {
        GameObject* o = world().find("MenuInGame/HUD/Pause");
        EXPECT_NE(o, nullptr);
        return o ? o->getComponent<RectLayout>() : nullptr;
    }
    void tap(Vec2 p) {
        frame(kStep, touchFrame(p, TouchPhase::Began));
        frame(kStep, touchFrame(p, TouchPhase::Ended));
    }

    static constexpr double kStep = 1.0 / 60;
    GameManager* gm = nullptr;
    MenuInGame* menu = nullptr;
};

TEST_F(HudShapesTest, EveryTextAndButtonOfTheLevelHudLiesInsideTheSafeArea) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        open(2, s);
        const UiRect safe = safeArea();
        GameObject* hud = menu->HUD->gameObject();
        ASSERT_TRUE(menu->HUD->enabled());
        int checked = 0;
        for (UiText* t : hud->getComponentsInChildren<UiText>()) {
            const UiRect r = t->getComponent<RectLayout>()->screenRect();
            EXPECT_TRUE(inside(r, safe)) << t->gameObject()->name << " at " << describe(r);
            ++checked;
        }
        for (UiImage* i : hud->getComponentsInChildren<UiImage>()) {
            if (i->gameObject()->name == "Backdrop") continue;  // the bar's backdrop runs on under a notch
            const UiRect r = i->getComponent<RectLayout>()->screenRect();
            EXPECT_TRUE(inside(r, safe)) << i->gameObject()->name << " at " << describe(r);
            ++checked;
        }
        EXPECT_GE(checked, 4 + 9) << "the four texts, the gun pictures and the pause control";

        // The pause control: in the lower half, clear of the treasure and of
        // every pirate the spawn row can bring.
        const UiRect pause = pauseButton()->screenRect();
        EXPECT_LT(pause.max.y, static_cast<float>(Screen::height()) / 2) << describe(pause);
        EXPECT_FALSE(overlaps(pause, treasureOnScreen())) << describe(pause);
        const UiRect bar = world().find("MenuInGame/HUD/Top Bar")->getComponent<RectLayout>()->screenRect();
        for (NPCSpawnPoint* p : findObjectsOfType<NPCSpawnPoint>()) {
            const UiRect row = onScreen(p->transform().position(), p->randomRadius + 0.5f);
            EXPECT_FALSE(overlaps(pause, row)) << p->gameObject()->name;
            // Where a pirate appears, a tap reaches it: below the bar, inside the sides.
            const UiRect spawn = onScreen(p->transform().position(), p->randomRadius);
            EXPECT_LT(spawn.max.y, bar.min.y) << p->gameObject()->name;
            EXPECT_GT(spawn.min.x, 0) << p->gameObject()->name;
            EXPECT_LT(spawn.max.x, static_cast<float>(Screen::width())) << p->gameObject()->name;
        }
        // The sea reaches every edge of the screen: both corners of the view show sea.
        GameObject* sea = world().find("Sea");
        ASSERT_NE(sea, nullptr);
        game_platform::Bounds water;
        ASSERT_TRUE(game_platform::drawnBounds(*sea, water));
        for (int i = 0; i < sea->transform().childCount(); ++i) {
            game_platform::Bounds part;
            if (game_platform::drawnBounds(sea->transform().child(i)->gameObject(), part)) water.encapsulate(part);
        }
        for (Vec2 corner : {Vec2{0, 0}, Vec2{1, 1}}) {
            const Vec3 w = Camera::main()->viewportToWorldPoint({corner.x, corner.y, 0});
            EXPECT_TRUE(w.x >= water.min().x && w.x <= water.max().x && w.y >= water.min().y && w.y <= water.max().y)
                << "the view's corner " << w.x << ", " << w.y << " is sea";
        }
    }
}

TEST_F(HudShapesTest, ThePauseControlDoesWhatEscapeDoesAndIsHiddenOffPlay) {
    open(2, kShapes[2]);
    PlayerController* player = findObjectOfType<PlayerController>();
    ASSERT_NE(player, nullptr);
    const int taps = player->totalTaps;
    for (int i = 0; i < 120; ++i) frame(kStep);  // the fader has uncovered the scene
    tap(pauseButton()->screenRect().centre());
    EXPECT_EQ(gm->mode, GameMode::Paused);
    EXPECT_EQ(player->totalTaps, taps) << "the tap fired no cannon";
    for (int i = 0; i < 60; ++i) frame(kStep);
    EXPECT_FALSE(menu->HUD->enabled()) << "no pause control on the pause screen";
    AnimatedPanel* panel = menu->screenPanel(GameMode::Paused);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isInView());
    menu->ResumeGame();
    frame(kStep);
    EXPECT_TRUE(menu->HUD->enabled());
    for (GameMode m : {GameMode::LevelComplete, GameMode::GameOver}) {
        gm->SetMode(m);
        frame(kStep);
        EXPECT_FALSE(menu->HUD->enabled()) << "no pause control on an end screen";
    }
}

TEST_F(HudShapesTest, DefenceMapSitesClearOfTheHudAndItsButtonsClearOfTheTreasure) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        open(8, s);
        const UiRect safe = safeArea();
        const UiRect bar = world().find("MenuInGame/HUD/Top Bar")->getComponent<RectLayout>()->screenRect();
        const UiRect treasure = treasureOnScreen();
        std::vector<UiRect> buttons;
        for (const char* path :
             {"Move Buttons/Move Up", "Move Buttons/Move Down", "Move Buttons/Move Left", "Move Buttons/Move Right"}) {
            const UiRect r = world().find(path)->getComponent<RectLayout>()->screenRect();
            EXPECT_TRUE(inside(r, safe)) << path << " at " << describe(r);
            EXPECT_FALSE(overlaps(r, treasure)) << path << " covers the treasure";
            buttons.push_back(r);
        }
        buttons.push_back(pauseButton()->screenRect());
        EXPECT_FALSE(overlaps(buttons.back(), treasure)) << "the pause control covers the treasure";
        for (TowerBase* site : findObjectsOfType<TowerBase>()) {
            const UiRect r = onScreen(site->transform().position(), 0.45f);
            SCOPED_TRACE(site->gameObject()->name);
            if (r.max.x < 0 || r.min.x > static_cast<float>(Screen::width())) continue;  // scrolled to
            EXPECT_FALSE(overlaps(r, bar)) << "under the HUD bar";
            for (const UiRect& b : buttons) EXPECT_FALSE(overlaps(r, b)) << "under a button";
        }
    }
}

}  // namespace
}  // namespace th::test
