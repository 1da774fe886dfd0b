// The in-game screens from the shipped template: which canvas shows per
// mode, the panels' slides, the HUD texts and gauges, the level-complete
// tally frame by frame with its grade pictures, the game-over texts and the
// buttons.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LevelTestSupport.h"
#include "level/InGameScreen.h"
#include "level/LevelSettings.h"
#include "level/MenuInGame.h"
#include "level/NPCWaveSpawner.h"
#include "platform/core/AppState.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiGraphic.h"
#include "progress/HighScores.h"
#include "ui/AnimatedPanel.h"

namespace th::test {
namespace {

// The level argument counts from zero, so 2 prints as LEVEL 3, and index 5 has a name in place of
// a number.
TEST(MenuInGameTexts, LevelWaveAndTimeTexts) {
    EXPECT_EQ(MenuInGame::levelText(5), "OPEN WATERS");
    EXPECT_EQ(MenuInGame::levelText(2), "LEVEL 3");
    EXPECT_EQ(MenuInGame::levelText(0), "LEVEL 1");
    // The wave argument is printed as it stands, so the caller adds the one: in the HUD test
    // player->wave is 1 and the text reads WAVE 2.
    EXPECT_EQ(MenuInGame::waveText(false, 5, 40, 0, 3), "WAVE 3");
    // The countdown takes the whole seconds gone by off the pause length. At 3.5 s that is 5 - 3 =
    // 2, and at 4.99 s it is 5 - 4 = 1, so no 0 shows before the pause is over.
    struct Case {
        float elapsed;
        const char* text;
    } cases[] = {{0, "GET READY 5"},
                 {0.99f, "GET READY 5"},
                 {1.0f, "GET READY 4"},
                 {3.5f, "GET READY 2"},
                 {4.99f, "GET READY 1"}};
    // The pause starts at 100 here, not at 0, so a text worked out from the clock alone instead of
    // the difference of the two times would fail.
    for (const Case& c : cases) EXPECT_EQ(MenuInGame::waveText(true, 5, 100 + c.elapsed, 100, 2), c.text) << c.elapsed;
    EXPECT_EQ(MenuInGame::waveText(true, 2.5f, 10, 10, 1), "GET READY 2.5") << "a pause that is not whole seconds";
    EXPECT_EQ(screen::timeText(12.9f), "Time: 12 secs.");
}

TEST(MenuInGameTexts, TreasureGradeByRatingOfTheFullTreasureScore) {
    struct Case {
        float score, top;
        int pictures, grade;
    } cases[] = {
        {0, 2350, 4, 0},     {783, 2350, 4, 0},  {784, 2350, 4, 1},  {1566, 2350, 4, 1},
        {1567, 2350, 4, 2},  {2349, 2350, 4, 2}, {2350, 2350, 4, 3}, {9000, 2350, 4, 3},
        {5999, 6000, 4, 2},  {6000, 6000, 4, 3}, {-1, 2350, 4, 0},   {-5000, 4800, 4, 0},  // below zero: the lowest
        {2350, 2350, 2, 1},   // fewer pictures than grades: the highest there is
        {2350, 2350, 0, -1},  // no pictures at all
        {5000, 0, 4, 0},      // no full score: the empty chest, whatever the score
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MenuInGame::treasureGrade(c.score, c.top, c.pictures), c.grade)
            << c.score << " of " << c.top << " with " << c.pictures << " pictures";
    }
}

// The chest in play and the tally's picture rate the score against the same
// full score: the high scores' top score, or the level's own (the defence
// map, whose number has none).
TEST(MenuInGameTexts, FullTreasureScoreIsTheLevelsOwnOrTheHighScoresTop) {
    LevelSettings settings;
    settings.levelNum = 3;
    EXPECT_EQ(settings.fullTreasureScore(), static_cast<float>(HighScores::LevelTop[3]));
    settings.levelNum = 6;
    EXPECT_EQ(settings.fullTreasureScore(), 0.0f);
    settings.topScore = 12000;
    EXPECT_EQ(settings.fullTreasureScore(), 12000.0f);
    EXPECT_EQ(MenuInGame::treasureGrade(11999, settings.fullTreasureScore(), 4), 2);
    EXPECT_EQ(MenuInGame::treasureGrade(12000, settings.fullTreasureScore(), 4), 3);
}

// Builds the shipped menu in a frozen level with four grade pictures and a spawner whose fields
// the tests set by hand.
class MenuInGameTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        // The search path has to be set before the sprites and the menu template are loaded, since
        // both come from the data directories.
        setDataSearchPath({TARNHOLD_DATA_DIR, TARNHOLD_GEN_DIR});
        for (int i = 0; i < 4; ++i) {
            grades[i] = Resources::sprite("Treasure/Grade_" + std::to_string(i));
            ASSERT_NE(grades[i], nullptr);
            // The position in treasureLevels is the grade, so the pictures must go in from lowest
            // to highest.
            settings->treasureLevels.push_back(grades[i]);
        }
        GameObject* sp = world().create("Spawner");
        spawner = sp->addComponent<NPCWaveSpawner>();
        spawner->setEnabled(false);     // only read by the HUD here
        gm->SetMode(GameMode::Paused);  // a level opens frozen
        const Template* t = Template::load("templates/hud/menu_in_game.json");
        ASSERT_NE(t, nullptr);
        menu = world().instantiate(t, {}, {})->getComponent<MenuInGame>();
        ASSERT_NE(menu, nullptr);
        // The menu gets one frame before a test looks at it, so the canvases already match the
        // paused mode.
        frame(1.0 / 60);
    }

    // Sixty frames make one second, which the tests use as enough time for a panel to finish its
    // slide.
    void frames60(int n, const InputFrame& in = {}) {
        for (int i = 0; i < n; ++i) frame(1.0 / 60, in);
    }
    /// Runs frames until `done` holds; returns how many ran (-1 after `limit`).
    template <class F>
    int framesUntil(F done, int limit = 2000) {
        // A frame runs before each check, so the result is at least 1 on success, and callers can
        // tell it from the -1 with a simple test for more than 0. The condition is called once per
        // frame, which lets it record what it sees as well.
        for (int i = 1; i <= limit; ++i) {
            frame(1.0 / 60);
            if (done()) return i;
        }
        return -1;
    }
    static bool on(const Ref<Canvas>& c) { return c && c->enabled(); }
    // A missing text gives a marker that matches none of the expected strings, so the check fails
    // with a readable message instead of a crash.
    static std::string text(const Ref<UiText>& t) { return t ? t->text : "<none>"; }
    AnimatedPanel* panel(const Ref<Canvas>& c) { return c->gameObject()->getComponentInChildren<AnimatedPanel>(true); }

    // Index i holds the picture of grade i, which lets tests compare the menu's sprite by pointer.
    const Sprite* grades[4] = {};
    NPCWaveSpawner* spawner = nullptr;
    MenuInGame* menu = nullptr;
};

// Walks through the whole life of the two panels: intro in and out, then the pause menu in, out
// and in again. slideToPos is where a panel is heading, slidePos where it stands, so the first can
// be checked one frame into a slide and the second only makes sense at rest.
TEST_F(MenuInGameTest, IntroFirstThenEachPauseAndResumeSlidesTheRightPanel) {
    EXPECT_TRUE(on(menu->IntroMenu));
    EXPECT_FALSE(on(menu->HUD));
    EXPECT_FALSE(on(menu->InGameMenu));
    AnimatedPanel* intro = panel(menu->IntroMenu);
    AnimatedPanel* pause = panel(menu->InGameMenu);
    EXPECT_FALSE(intro->isReady()) << "the intro comes in by itself";
    frames60(60);  // real time: it moves while the game is frozen
    EXPECT_TRUE(intro->isInView());

    menu->ResumeGame();
    frame(1.0 / 60);
    EXPECT_EQ(gm->mode, GameMode::Playing);
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_TRUE(menu->introDone);
    EXPECT_TRUE(on(menu->HUD));
    EXPECT_EQ(intro->slideToPos, SlidePos::Top) << "in from the bottom, out through the top";
    // Ready means that no slide is running, not that the panel can be seen: this one is ready
    // while it rests below the screen.
    EXPECT_TRUE(pause->isReady()) << "the pause menu has not moved yet";
    EXPECT_EQ(pause->slidePos, SlidePos::Bottom);
    EXPECT_FALSE(on(menu->InGameMenu)) << "a screen at rest out of view is not drawn";

    gm->SetMode(GameMode::Paused);
    frame(1.0 / 60);
    EXPECT_TRUE(on(menu->InGameMenu));
    EXPECT_FALSE(on(menu->HUD));
    EXPECT_EQ(pause->slideToPos, SlidePos::Center);
    frames60(60);
    EXPECT_TRUE(pause->isInView());

    menu->ResumeGame();
    frame(1.0 / 60);
    EXPECT_EQ(pause->slideToPos, SlidePos::Top) << "leaves through the side opposite to where it came from";
    // The slide out has to end before the next pause, so that the panel really starts from the
    // top.
    frames60(60);
    gm->SetMode(GameMode::Paused);
    frames60(60);
    EXPECT_TRUE(pause->isInView()) << "and comes back in from there";
    EXPECT_EQ(intro->slidePos, SlidePos::Top) << "the intro stays away";
}

// Sets the level, player and spawner fields directly and reads the HUD one frame later, since the
// texts and gauges are refreshed by the menu's own frame.
TEST_F(MenuInGameTest, HudShowsScoreTimeLevelWaveAndGuns) {
    menu->ResumeGame();
    settings->levelNum = 2;
    // The fractions are chosen above one half to tell cutting from rounding: 61.9 must show 61,
    // and 1234.7 must show 1234.
    settings->levelTime = 61.9f;
    player->score = 1234.7f;
    player->wave = 1;
    frame(1.0 / 60);
    EXPECT_EQ(text(menu->score), "1234");
    EXPECT_EQ(text(menu->time), "61");
    EXPECT_EQ(text(menu->level), "LEVEL 3");
    EXPECT_EQ(text(menu->wave), "WAVE 2");
    settings->levelNum = 5;
    frame(1.0 / 60);
    EXPECT_EQ(text(menu->level), "OPEN WATERS");

    // A countdown while the spawner pauses between waves.
    spawner->inDelay = true;
    spawner->waveDelay = 5;
    // The start is read from level time, the same clock that the countdown is measured on.
    spawner->nextWaveDelayStart = Time::levelTime();
    std::vector<std::string> seen;
    // 295 frames are about 4.92 s, which reaches the last second of the countdown but not its end.
    // The spawner is disabled and would not open the wave, so a longer loop would run past GET
    // READY 1.
    for (int i = 0; i < 295; ++i) {  // the pause ends after 5 s, when the spawner starts the wave
        frame(1.0 / 60);
        // Only changes are stored, so the list gives the order of the texts and would also show
        // one that came back.
        if (seen.empty() || seen.back() != text(menu->wave)) seen.push_back(text(menu->wave));
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{"GET READY 5", "GET READY 4", "GET READY 3", "GET READY 2", "GET READY 1"}));
    spawner->inDelay = false;

    // Gauges: full while ready, from empty right after a shot.
    frame(1.0 / 60);
    EXPECT_FLOAT_EQ(menu->rightGunReload->fillAmount, 1);
    tap(kRight);
    // One frame is 1/60 s of a 0.75 s reload, so the gauge stands near 0.02, well below the limit
    // of 0.1.
    frame(1.0 / 60);
    EXPECT_GT(menu->rightGunReload->fillAmount, 0);
    EXPECT_LT(menu->rightGunReload->fillAmount, 0.1f);
    // Only the cannon that fired reloads; the left gauge must not follow the right one.
    EXPECT_FLOAT_EQ(menu->leftGunReload->fillAmount, 1);

    // Gun pictures follow the gun; the upgrade icon and timer only while upgraded.
    EXPECT_FALSE(menu->upgrade->enabled());
    // The picture lists are indexed by gun: entry 1 goes with the default gun and entry 2 with the
    // fast cannon.
    EXPECT_EQ(menu->leftGun->sprite, menu->gunTypeRedSprites[1]);
    player->UpgradeCannon();
    frame(1.0 / 60);
    EXPECT_EQ(player->gunType, Gun::FastCannon);
    EXPECT_TRUE(menu->upgrade->enabled());
    EXPECT_TRUE(menu->upgradeOverlay->enabled());
    EXPECT_EQ(menu->upgrade->sprite, menu->gunTypeRedSprites[2]);
    EXPECT_EQ(menu->upgradeOverlay->sprite, menu->gunTypeSprites[2]);
    EXPECT_EQ(menu->rightGunReload->sprite, menu->gunTypeSprites[2]);
    EXPECT_EQ(menu->rightGunDisplay->sprite, menu->gunTypeDisplaySprites[2]);
    // The upgrade lasts 10 s, so after one frame about 1/600 of it is used, which is inside the
    // tolerance.
    EXPECT_NEAR(menu->upgradeOverlay->fillAmount, 1, 0.01);
}

// Follows completePhase from 0 to 4: the score counts up, a pause, the bonus counts up, another
// pause, then rest. The total runs along with both counts, and the grade picture is chosen from
// that running total.
TEST_F(MenuInGameTest, TallyCountsScoreThenPausesThenCountsBonusWhileTheGradeRises) {
    menu->ResumeGame();
    frame(1.0 / 60);
    // With a top score of 2350, the score of 1200 lies between the first and second third, and the
    // total of 2400 is above the top. The two counts therefore pass through all four grades.
    player->score = 1200.6f;  // cut to 1200; grade 1 on level 1
    player->bonus = 1200;
    player->final_score = 2400.6f;
    gm->SetMode(GameMode::LevelComplete);
    frame(1.0 / 60);
    EXPECT_TRUE(on(menu->LevelCompleteMenu));
    EXPECT_FALSE(on(menu->HUD));
    // Both targets are cut to whole numbers when the screen opens, so the counting ends on 1200
    // and 2400 without the fractions.
    EXPECT_EQ(menu->intCompleteScore, 1200);
    EXPECT_EQ(menu->intCompleteTotal, 2400);
    EXPECT_EQ(text(menu->txtCompleteScore[0]), "Score: 0");
    EXPECT_EQ(text(menu->txtCompleteTotal[0]), "") << "the total waits for the panel";

    AnimatedPanel* p = panel(menu->LevelCompleteMenu);
    // Counting waits for the panel to come to rest, so the frame counts below must start from
    // here.
    ASSERT_GT(framesUntil([&] { return p->isReady(); }), 0);
    std::vector<const Sprite*> pictures;
    // Records a picture only when it differs from the last one, so the list ends up as the
    // sequence of grades, and a grade that flickered back would show up in it.
    auto watch = [&] {
        const Sprite* s = menu->completeTreasure->sprite;
        if (pictures.empty() || pictures.back() != s) pictures.push_back(s);
        // The text and its two shadows always agree.
        for (auto* row : {&menu->txtCompleteScore, &menu->txtCompleteBonus, &menu->txtCompleteTotal}) {
            EXPECT_EQ((*row)[0]->text, (*row)[1]->text);
            EXPECT_EQ((*row)[0]->text, (*row)[2]->text);
        }
    };
    // Each frame adds one fixed step (0.02 s): 2 s of counting is 100 frames.
    int n0 = framesUntil([&] {
        // Sampled before the phase is tested, so that the frame which ends the count is looked at
        // too.
        watch();
        return menu->completePhase == 1;
    });
    // One frame either way is allowed because adding 0.02 over and over does not land on the exact
    // end in floating point.
    EXPECT_NEAR(n0, 100, 1);
    EXPECT_EQ(text(menu->txtCompleteScore[0]), "Score: 1200");
    EXPECT_EQ(text(menu->txtCompleteTotal[0]), "1200");
    EXPECT_EQ(text(menu->txtCompleteBonus[0]), "Bonus: 0");
    int n1 = framesUntil([&] { return menu->completePhase == 2; });
    EXPECT_NEAR(n1, 25, 1) << "the pause is 0.5 s";
    // This stretch is not watched, but no grade is lost: the total goes from 1200 to about 1800
    // and so enters grade 2 at 1567, and it is still in grade 2 when watching starts again.
    framesUntil([&] { return menu->progress >= 0.5f; });
    // Half of the bonus on top of the score is 1200 + 600 = 1800. The total moves 12 points a
    // frame, so the frame that crosses the half-way mark stays within 15.
    EXPECT_NEAR(std::stoi(text(menu->txtCompleteTotal[0])), 1800, 15) << "the total follows the bonus";
    int n2 = framesUntil([&] {
        watch();
        return menu->completePhase == 3;
    });
    // Only the second half of the bonus count is left here, 1 s or 50 steps.
    EXPECT_NEAR(n2, 50, 1);
    EXPECT_EQ(text(menu->txtCompleteBonus[0]), "Bonus: 1200");
    EXPECT_EQ(text(menu->txtCompleteTotal[0]), "2400");
    EXPECT_EQ(framesUntil([&] { return menu->completePhase == 4; }), 25);
    frames60(100);
    EXPECT_EQ(menu->completePhase, 4) << "stands still from phase 4";
    EXPECT_EQ(text(menu->completeTime), "Time: 0 secs.");
    EXPECT_EQ(text(menu->completeWave), "Wave: 1");
    EXPECT_EQ(pictures, (std::vector<const Sprite*>{grades[0], grades[1], grades[2], grades[3]}))
        << "the grade climbs with the running total and ends at the top";
    EXPECT_TRUE(menu->endScreenSettled());
}

// The tally counts on real time at the pace of a fixed step per 1/60 s: at
// 60, 90, 120 and 144 frames a second it shows the same total one second
// into its count and ends its first phase after 2 s / 1.2.
TEST_F(MenuInGameTest, TheTallyShowsTheSameTotalAtTheSameTimeAtAnyFrameRate) {
    for (int rate : {60, 90, 120, 144}) {
        SCOPED_TRACE(rate);
        TearDown();
        SetUp();
        const double dt = 1.0 / rate;
        menu->ResumeGame();
        frame(dt);
        player->score = 1200;
        player->bonus = 0;
        player->final_score = 1200;
        gm->SetMode(GameMode::LevelComplete);
        frame(dt);
        AnimatedPanel* p = panel(menu->LevelCompleteMenu);
        for (int i = 0; i < 10 * rate && !p->isReady(); ++i) frame(dt);
        ASSERT_TRUE(p->isReady());
        // 0.6 of the count a second: 720 after one second.
        for (int i = 0; i < rate; ++i) frame(dt);
        EXPECT_EQ(menu->completePhase, 0);
        EXPECT_NEAR(std::stoi(text(menu->txtCompleteTotal[0])), 720, 1200 * 0.6 * dt + 1);
        int frames = rate;
        while (menu->completePhase == 0 && frames < 10 * rate) {
            frame(dt);
            ++frames;
        }
        EXPECT_NEAR(frames * dt, 2 / 1.2, dt + 1e-6);
    }
}

// A negative bonus must count down to its end like a positive one counts up, and a negative total
// must still pick a valid picture index. The wait covers the slide, both counts and both pauses.
TEST_F(MenuInGameTest, TotalBelowZeroShowsTheLowestGrade) {
    player->score = 300;
    player->bonus = -900;  // far over the time budget
    player->final_score = -600;
    gm->SetMode(GameMode::LevelComplete);
    ASSERT_GT(framesUntil([&] { return menu->completePhase == 4; }), 0);
    EXPECT_EQ(text(menu->txtCompleteTotal[0]), "-600");
    EXPECT_EQ(text(menu->txtCompleteBonus[0]), "Bonus: -900");
    EXPECT_EQ(menu->completeTreasure->sprite, grades[0]);
}

// A lost game pays no bonus, so the final score equals the score of 1234.7, and both are shown cut
// to 1234.
TEST_F(MenuInGameTest, GameOverTextsAreCutToWholeNumbers) {
    menu->ResumeGame();
    frame(1.0 / 60);
    settings->levelTime = 95.8f;
    player->score = 1234.7f;
    player->wave = 3;
    // GameEnd fills in the bonus and the final score, so it comes before the mode change that
    // brings up the screen showing them.
    player->GameEnd(false);
    gm->SetMode(GameMode::GameOver);
    frame(1.0 / 60);
    EXPECT_TRUE(on(menu->GameOverMenu));
    EXPECT_EQ(text(menu->overTime), "Time: 95 secs.");
    EXPECT_EQ(text(menu->overWave), "Wave: 4");
    EXPECT_EQ(text(menu->overScore), "Score: 1234");
    EXPECT_EQ(text(menu->overBonus), "Bonus: 0");
    EXPECT_EQ(text(menu->overFinalScore), "Final Score: 1234");
    EXPECT_FALSE(menu->endScreenSettled()) << "the panel is still coming in";
    // The game-over texts are there at once, so only the panel's slide has to end before the
    // screen counts as settled.
    frames60(60);
    EXPECT_TRUE(menu->endScreenSettled());
}

// Only the shown screen's controls answer, controls added later included.
TEST_F(MenuInGameTest, ControlsAddedToAScreenFollowItsTurn) {
    frames60(60);
    GameObject* extra = world().create("Extra", menu->InGameMenu->gameObject());
    auto* late = extra->addComponent<Button>();
    late->interactable = true;
    frame(1.0 / 60);
    EXPECT_FALSE(late->interactable) << "the pause screen is not shown";
    gm->SetMode(GameMode::Playing);
    frame(1.0 / 60);
    gm->SetMode(GameMode::Paused);
    frame(1.0 / 60);
    EXPECT_TRUE(late->interactable) << "the pause screen is shown";
    GameObject* deeper = world().create("Deeper", extra);
    auto* later = deeper->addComponent<Button>();
    later->interactable = false;
    frame(1.0 / 60);
    EXPECT_TRUE(later->interactable);
    world().destroyImmediate(extra);
    frames60(2);  // nothing is left of the removed controls to touch
    menu->ResumeGame();
    frame(1.0 / 60);
    for (Selectable* s : menu->InGameMenu->gameObject()->getComponentsInChildren<Selectable>(true))
        EXPECT_FALSE(s->interactable) << s->gameObject()->name;
}

TEST_F(MenuInGameTest, ButtonsResumeRestartAndLeaveThroughTheGameManager) {
    // The intro's button, pressed on the screen like a player would.
    frames60(60);
    Button* start = nullptr;
    for (Button* b : panel(menu->IntroMenu)->gameObject()->getComponentsInChildren<Button>()) {
        if (b->gameObject()->name == "Start") start = b;
    }
    ASSERT_NE(start, nullptr);
    // The rectangle is read after the intro has had a second to slide in, so the point still lies
    // on the button when the press and the release arrive.
    const Vec2 at = start->getComponent<RectLayout>()->screenRect().centre();
    input(touchFrame(at, TouchPhase::Began));
    input(touchFrame(at, TouchPhase::Ended));
    EXPECT_EQ(gm->mode, GameMode::Playing);

    player->score = 50;
    menu->RestartLevel();
    EXPECT_EQ(gm->mode, GameMode::Neutral);
    EXPECT_EQ(player->score, 0) << "a restart resets the tally";

    gm->SetMode(GameMode::LevelComplete);
    // The Ref turns false when its object is destroyed, so the check below does not have to go
    // through the player, which is gone by then.
    Ref<GameObject> playerObject(player->gameObject());
    menu->ExitToMenu();
    EXPECT_FALSE(playerObject) << "leaving destroys the player";
    EXPECT_EQ(gm->mode, GameMode::Neutral);
}

// QUIT ends the program where it can end itself; in a browser (a quit
// handler) it leaves the level for the main menu, and the run goes on.
TEST_F(MenuInGameTest, QuitLeavesForTheMainMenuWhereTheAppCannotEndItself) {
    frames60(60);
    int asked = 0;
    setQuitHandler([&] { ++asked; });
    gm->SetMode(GameMode::Paused);
    Ref<GameObject> playerObject(player->gameObject());
    menu->ExitGame();
    setQuitHandler(nullptr);
    EXPECT_FALSE(engine->quitRequested());
    EXPECT_EQ(asked, 0) << "not a request to quit at all";
    EXPECT_FALSE(playerObject) << "the level was left";
    EXPECT_EQ(gm->mode, GameMode::Neutral);
    menu->ExitGame();
    EXPECT_TRUE(engine->quitRequested());
}

// NextLevel in the real scenes: on to the next scene below build index 5,
// back to the menu from there on.
using MenuInGameSceneTest = LevelSceneTest;

// Each case loads its own scene first, so it does not matter where the case before it ended up.
TEST_F(MenuInGameSceneTest, NextLevelGoesOnBelowIndexFiveAndHomeFromThere) {
    struct Case {
        int scene, loads;
        // The player is carried along into the next level but destroyed on the way home.
        bool playerKept;
    } cases[] = {{4, 5, true}, {5, 1, false}, {6, 1, false}, {7, 1, false}};  // 5 is the fourth level
    for (const Case& c : cases) {
        ASSERT_TRUE(world().loadSceneNow(c.scene));
        frame(1.0 / 60);
        auto* menu = findObjectOfType<MenuInGame>();
        ASSERT_NE(menu, nullptr) << "scene " << c.scene << " has the in-game screens";
        ASSERT_NE(levelPlayer(), nullptr);
        // Taken before NextLevel, which may destroy the player within the call.
        Ref<GameObject> player(levelPlayer()->gameObject());
        GameManager::instance()->SetMode(GameMode::LevelComplete);
        menu->NextLevel();
        EXPECT_EQ(GameManager::instance()->mode, GameMode::Neutral);
        // Checked before the fade has run: the player's fate is settled in the call itself, while
        // the scene changes only later.
        EXPECT_EQ(static_cast<bool>(player), c.playerKept) << "scene " << c.scene;
        // 200 frames are about 3.3 s, after which the new scene must be active.
        frames(200, 1.0 / 60);  // the fade-out
        EXPECT_EQ(world().activeSceneBuildIndex(), c.loads) << "from scene " << c.scene;
    }
}

}  // namespace
}  // namespace th::test
