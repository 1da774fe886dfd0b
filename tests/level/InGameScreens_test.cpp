// The in-game screens of the first level, driven by real input (Escape,
// taps, typed text): whatever the timing of the toggles, a screen's panel
// ends up in view exactly while the mode shows it, and a screen that is not
// shown answers no tap. Also the tutorial message against the pause menu and
// the win code typed while a message is up.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "LevelTestSupport.h"
#include "level/GameManager.h"
#include "level/MenuInGame.h"
#include "pirates/NPCBugger.h"
#include "pirates/NPCSpawnPoint.h"
#include "platform/draw/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Selectable.h"
#include "progress/GameApi.h"
#include "progress/SaveData.h"
#include "level/Tutorial.h"
#include "ui/AnimatedPanel.h"

namespace th::test {
namespace {

class InGameScreensTest : public LevelSceneTest {
protected:
    void openLevel(bool tutorial) {
        SaveData::CorvaneTutorial record;
        record.corvaneTutorialEnabled = tutorial;
        ASSERT_TRUE(SaveData::SaveLoadCorvaneTutorial::Save(record));
        ASSERT_TRUE(world().loadSceneNow(2));
        frame(kStep);
        clock = kStep;
        gm = GameManager::instance();
        menu = findObjectOfType<MenuInGame>();
        ASSERT_NE(gm, nullptr);
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(gm->mode, GameMode::Paused);
    }

    /// Runs 60 Hz frames until `t` seconds of real time since the level opened.
    void runTo(double t, InputFrame first = {}) {
        bool sent = false;
        while (clock < t - 1e-9 || !sent) {
            frame(kStep, sent ? InputFrame{} : first);
            clock += kStep;
            sent = true;
        }
    }
    void escapeAt(double t) {
        runTo(t);
        InputFrame in;
        in.releaseKey(Key::Escape);
        runTo(t + kStep, in);
    }
    void tapAt(Vec2 p) {
        frame(kStep, touchFrame(p, TouchPhase::Began));
        frame(kStep, touchFrame(p, TouchPhase::Ended));
        clock += 2 * kStep;
    }

    struct Screen {
        const char* name;
        Ref<Canvas> canvas;
    };
    std::vector<Screen> screens() const {
        return {{"intro", menu->IntroMenu},
                {"pause", menu->InGameMenu},
                {"complete", menu->LevelCompleteMenu},
                {"over", menu->GameOverMenu}};
    }
    static AnimatedPanel* panelOf(const Ref<Canvas>& c) {
        return c->gameObject()->getComponentInChildren<AnimatedPanel>(true);
    }
    static bool restsInView(const AnimatedPanel& p) { return p.isReady() && p.slidePos == SlidePos::Center; }
    static bool restsOutOfView(const AnimatedPanel& p) { return p.isReady() && p.slidePos != SlidePos::Center; }

    /// Every screen is where the present mode wants it, at rest.
    void expectScreensSettled(const std::string& where) {
        const Canvas* wanted = menu->screenCanvas(gm->mode).get();
        for (const Screen& s : screens()) {
            AnimatedPanel* p = panelOf(s.canvas);
            ASSERT_NE(p, nullptr) << s.name;
            if (s.canvas.get() == wanted) {
                EXPECT_TRUE(s.canvas->enabled()) << where << ": " << s.name << " is shown";
                EXPECT_TRUE(restsInView(*p)) << where << ": " << s.name << " rests in view";
            } else {
                EXPECT_TRUE(restsOutOfView(*p)) << where << ": " << s.name << " rests out of view";
                EXPECT_FALSE(s.canvas->enabled()) << where << ": " << s.name << " is not drawn";
            }
        }
    }

    /// Taps the centre of every button of every screen the mode does not
    /// show; none of them may change the mode, quit or leave the level.
    void expectHiddenButtonsInert(const std::string& where) {
        const Canvas* wanted = menu->screenCanvas(gm->mode).get();
        std::vector<UiRect> shown;  // a tap there belongs to the screen that is up
        if (wanted) {
            for (Button* b : wanted->gameObject()->getComponentsInChildren<Button>(true)) {
                shown.push_back(b->getComponent<RectLayout>()->screenRect());
            }
        }
        for (const Screen& s : screens()) {
            if (s.canvas.get() == wanted) continue;
            for (Button* b : s.canvas->gameObject()->getComponentsInChildren<Button>(true)) {
                const GameMode before = gm->mode;
                const Vec2 at = b->getComponent<RectLayout>()->screenRect().centre();
                if (std::any_of(shown.begin(), shown.end(), [&](const UiRect& r) { return r.contains(at); })) continue;
                tapAt(at);
                EXPECT_EQ(gm->mode, before) << where << ": " << s.name << "/" << b->gameObject()->name << " answered";
                EXPECT_FALSE(engine->quitRequested()) << where << ": " << s.name << "/" << b->gameObject()->name;
                EXPECT_EQ(world().activeSceneBuildIndex(), 2) << where;
            }
        }
    }

    static constexpr double kStep = 1.0 / 60;
    double clock = 0;
    GameManager* gm = nullptr;
    MenuInGame* menu = nullptr;
};

TEST_F(InGameScreensTest, EveryToggleTimingLeavesEachPanelWhereTheModeWantsIt) {
    struct Tap {
        double at;
        Vec2 point;
    };
    struct Case {
        const char* what;
        std::vector<double> escapes;  // real seconds since the level opened
        std::vector<Tap> taps;        // taps while playing, where a stale panel's button would lie
        GameMode finalMode;
    } cases[] = {
        {"resume twice, then a tap where a stale QUIT would be",
         {1.0, 3.2, 4.2, 5.2, 6.2},
         {{7.5, {480, 315}}},
         GameMode::Playing},
        {"the intro left while it still slides in", {0.3}, {{1.5, {270, 310}}}, GameMode::Playing},
        {"pause and resume 0.3 s apart", {1.0, 2.0, 2.3}, {{3.5, {270, 480}}}, GameMode::Playing},
        {"pause, resume, pause inside one slide", {1.0, 2.0, 2.3, 2.6}, {}, GameMode::Paused},
        {"the intro left and the game paused inside its slide", {0.3, 0.6}, {}, GameMode::Paused},
        {"a second Escape within a quarter second is ignored", {1.0, 1.1}, {}, GameMode::Playing},
        {"five toggles 0.3 s apart", {1.0, 1.3, 1.6, 1.9, 2.2}, {{3.5, {270, 300}}}, GameMode::Playing},
        {"a slow pause and resume", {1.0, 2.0, 3.5}, {}, GameMode::Playing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openLevel(false);
        for (double t : c.escapes) escapeAt(t);
        for (const Tap& tap : c.taps) {
            runTo(tap.at);
            tapAt(tap.point);
            EXPECT_EQ(gm->mode, c.finalMode) << "a tap at " << tap.point.x << "," << tap.point.y;
            EXPECT_FALSE(engine->quitRequested());
        }
        runTo(clock + 1.5);  // every slide has ended
        EXPECT_EQ(gm->mode, c.finalMode);
        expectScreensSettled(c.what);
        expectHiddenButtonsInert(c.what);
        // And the other way once more: the screens follow one more toggle.
        escapeAt(clock + 0.5);
        runTo(clock + 1.5);
        expectScreensSettled(std::string(c.what) + ", one toggle later");
        expectHiddenButtonsInert(std::string(c.what) + ", one toggle later");
    }
}

class TutorialScreensTest : public InGameScreensTest {
protected:
    /// Starts the level and plays until the first tutorial message has come in.
    Tutorial* untilMessage() {
        openLevel(true);
        escapeAt(1.0);
        Tutorial* tutorial = findObjectOfType<Tutorial>();
        EXPECT_NE(tutorial, nullptr);
        if (!tutorial) return nullptr;
        for (int i = 0; i < 60 * 30 && gm->mode != GameMode::Tutorial; ++i) runTo(clock + kStep);
        EXPECT_EQ(gm->mode, GameMode::Tutorial);
        runTo(clock + 1.0);
        EXPECT_TRUE(tutorial->panel->isInView());
        return tutorial;
    }
    Vec2 buttonCentre(Tutorial& tutorial, const std::string& method) {
        for (Button* b : tutorial.panel->gameObject()->getComponentsInChildren<Button>(true)) {
            for (const UiCall& call : b->onClick.calls) {
                if (call.method == method) return b->getComponent<RectLayout>()->screenRect().centre();
            }
        }
        ADD_FAILURE() << "no button for " << method;
        return {};
    }
};

TEST_F(TutorialScreensTest, AMessageDoesNotTurnThePauseMenuRound) {
    Tutorial* tutorial = untilMessage();
    ASSERT_NE(tutorial, nullptr);
    expectScreensSettled("message up");
    tapAt(buttonCentre(*tutorial, "CloseTutorial"));
    EXPECT_EQ(gm->mode, GameMode::Playing);
    runTo(clock + 1.0);
    expectScreensSettled("message closed");
    escapeAt(clock + 0.1);
    runTo(clock + 1.0);
    ASSERT_EQ(gm->mode, GameMode::Paused);
    expectScreensSettled("paused after the message");
    escapeAt(clock + 0.1);
    runTo(clock + 1.0);
    ASSERT_EQ(gm->mode, GameMode::Playing);
    expectScreensSettled("resumed after the message");
    expectHiddenButtonsInert("resumed after the message");
}

TEST_F(TutorialScreensTest, TheWinCodeTypedOverAMessageClosesItFirst) {
    Tutorial* tutorial = untilMessage();
    ASSERT_NE(tutorial, nullptr);
    const Vec2 gotIt = buttonCentre(*tutorial, "CloseTutorial");
    const int messageAt = tutorial->atMessage;
    for (char ch : std::string("blurgo")) {
        InputFrame in;
        in.pressKey(Key::A);  // some key is held while typing
        in.text = std::string(1, ch);
        frame(kStep, in);
        clock += kStep;
    }
    ASSERT_EQ(gm->mode, GameMode::LevelComplete);
    EXPECT_FALSE(tutorial->isShowingMessage());
    EXPECT_EQ(tutorial->atMessage, messageAt + 1) << "the message counts as read";
    tapAt(gotIt);  // the message has only begun to leave
    EXPECT_EQ(gm->mode, GameMode::LevelComplete) << "the message's button no longer answers";
    runTo(clock + 1.0);
    EXPECT_FALSE(tutorial->panel->isInView()) << "the message has left the level-complete screen";
    expectScreensSettled("level complete");
}

// Every scene a player can start: the game-service client that posts its
// game (also when started directly with --scene), the frame recorder, and
// spawn points whose pirates appear below the HUD bar, where a tap reaches them.
using LevelScenesTest = LevelSceneTest;

TEST_F(LevelScenesTest, EachLevelPostsRecordsAndSpawnsBelowTheHudBar) {
    for (int scene = 2; scene <= 8; ++scene) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        ASSERT_TRUE(world().loadSceneNow(scene));
        frame(1.0 / 60);
        EXPECT_NE(GameApi::instance(), nullptr);
        // By registered name: a core test of this program registers a
        // component of the same name.
        GameObject* recorder = world().find("Recorder");
        ASSERT_NE(recorder, nullptr);
        EXPECT_TRUE(std::any_of(recorder->components().begin(), recorder->components().end(),
                                [](const auto& c) { return c->type() && c->type()->name == "Recorder"; }));
        if (scene == 8) continue;                             // the defence map's points lie beyond the moving view
        GameManager::instance()->SetMode(GameMode::Playing);  // the HUD is laid out while it shows
        frame(1.0 / 60);
        GameObject* bar = world().find("MenuInGame/HUD/Top Bar");
        ASSERT_NE(bar, nullptr);
        const float barBottom = bar->getComponent<RectLayout>()->screenRect().min.y;
        for (NPCSpawnPoint* point : findObjectsOfType<NPCSpawnPoint>()) {
            const Vec3 top = point->transform().position() + Vec3{0, point->randomRadius, 0};
            const Vec3 s = Camera::main()->worldToScreenPoint(top);
            EXPECT_LT(s.y, barBottom) << point->gameObject()->name << ": its highest pirate is under the bar";
            EXPECT_GT(s.y, 0) << point->gameObject()->name;
        }
    }
}

}  // namespace
}  // namespace th::test
