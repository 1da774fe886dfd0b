// The tutorial in a level: which pirate it points at, when its messages
// come up, what closing and switching off do, and the progress it keeps in
// its save record across runs. Built from the game's tutorial template.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "../level/LevelTestSupport.h"
#include "pirates/NPCBugger.h"
#include "platform/core/Clock.h"
#include "platform/core/Template.h"
#include "platform/core/World.h"
#include "platform/draw/Sprite.h"
#include "platform/draw/SpriteRenderer.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/UiGraphic.h"
#include "progress/SaveData.h"
#include "level/Tutorial.h"
#include "ui/AnimatedPanel.h"

namespace th::test {
namespace {

const char* const kLesson0 = "Fire a cannon by tapping on a pirate!";
const char* const kLesson1 = "Stronger pirates require multiple hits.";

/// Sets the game mode once the level time is past `at` (created before the
/// tutorial, so it runs first in a frame, like the level's own components).
class ModeAt : public Component {
public:
    float at = 1e9f;
    GameMode mode = GameMode::GameOver;
    void update() override {
        if (Time::levelTime() > at) {
            GameManager::instance()->SetMode(mode);
            at = 1e9f;
        }
    }
};

class TutorialTest : public LevelTest {
protected:
    static constexpr double kDt = 1.0 / 32;     // exact in binary
    static constexpr float kW = 540, kH = 960;  // the test screen

    void SetUp() override {
        LevelTest::SetUp();
        setDataSearchPath({std::string(TARNHOLD_TEST_DIR) + "/../data", std::string(TARNHOLD_BIN_DIR) + "/generated"});
        Template::clearCache();
        // 64 pixels per unit: screen points a whole number of pixels from
        // the edges are exact world points and map back exactly.
        camera->orthographicSize = 7.5f;
        modeAt = world().create("ModeAt")->addComponent<ModeAt>();
    }

    static void saveProgress(int messageAt, bool enabled) {
        SaveData::CorvaneTutorial record;
        record.corvaneTutorialMessageAt = messageAt;
        record.corvaneTutorialEnabled = enabled;
        ASSERT_TRUE(SaveData::SaveLoadCorvaneTutorial::Save(record));
    }
    static SaveData::CorvaneTutorial savedProgress() { return SaveData::SaveLoadCorvaneTutorial::Load(); }

    /// The game's tutorial object; it starts on the next frame.
    Tutorial* makeTutorial() {
        std::string error;
        const Template* t = Template::load("templates/tutorial/tutorial.json", &error);
        EXPECT_NE(t, nullptr) << error;
        GameObject* o = world().instantiate(t, {}, {});
        EXPECT_NE(o, nullptr);
        return o ? o->getComponent<Tutorial>() : nullptr;
    }
    /// A pirate boat at a screen point that stays where it is put (its own
    /// behaviour switched off).
    NPCBugger* pirate(NPCType type, Vec2 screen = {kW / 2, kH / 2}) {
        GameObject* o = world().create("Pirate");
        o->transform().setPosition(camera->screenToWorldPoint({screen.x, screen.y, 0}));
        auto* boat = o->addComponent<NPCBugger>();
        boat->npcType = type;
        boat->setEnabled(false);
        return boat;
    }

    /// Runs frames of kDt for up to `seconds` of level time or until the
    /// game is frozen for a message; returns whether a message came up.
    bool runUntilShown(Tutorial* t, double seconds) {
        for (double s = 0; s < seconds; s += kDt) {
            frame(kDt);
            if (t->isShowingMessage()) return true;
        }
        return false;
    }
    /// Frames of real time while the game may be frozen (panels run on it).
    void runReal(double seconds) {
        for (double s = 0; s < seconds; s += kDt) frame(kDt);
    }
    void click(const std::string& path) {
        GameObject* button = world().find(path);
        ASSERT_NE(button, nullptr) << path;
        const Vec2 at = button->getComponent<RectLayout>()->screenRect().centre();
        InputFrame in;
        in.mousePosition = at;
        frame(0, in);
        in.mouseHeld[0] = in.mousePressed[0] = true;
        frame(0, in);
        in.mouseHeld[0] = in.mousePressed[0] = false;
        in.mouseReleased[0] = true;
        frame(0, in);
    }
    std::string shownText(Tutorial* t) const { return t->text ? t->text->text : "<no text>"; }

    ModeAt* modeAt = nullptr;
};

// --- which pirate -----------------------------------------------------------------

struct EdgeCase {
    const char* name;
    Vec2 screen;
    bool chosen;
};

class TutorialEdgeTest : public TutorialTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(TutorialEdgeTest, APirateMustBeTenPixelsInsideEveryEdge) {
    Tutorial* t = makeTutorial();
    NPCBugger* boat = pirate(NPCType::Low, GetParam().screen);
    advanceTo(1);
    EXPECT_EQ(t->target.get() == boat->gameObject(), GetParam().chosen);
    EXPECT_EQ(t->readyForMessage, GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P(Edges, TutorialEdgeTest,
                         ::testing::Values(EdgeCase{"left5", {5, 480}, false}, EdgeCase{"left10", {10, 480}, true},
                                           EdgeCase{"bottom5", {270, 5}, false}, EdgeCase{"bottom10", {270, 10}, true},
                                           EdgeCase{"right5", {535, 480}, false}, EdgeCase{"right10", {530, 480}, true},
                                           EdgeCase{"top5", {270, 955}, false}, EdgeCase{"top10", {270, 950}, true},
                                           EdgeCase{"offscreen", {-200, 480}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TutorialTest, ThePirateMustBeWhollyInViewBelowTheHudBar) {
    // The level's top bar: 190 of 1920 layout units, 95 pixels here.
    GameObject* hud = world().create("HUD");
    hud->addComponent<Canvas>();
    GameObject* bar = world().create("Top Bar");
    bar->transform().setParent(&hud->transform(), false);
    auto* rect = bar->addComponent<RectLayout>();
    rect->anchorMin = rect->anchorMax = rect->pivot = {0.5f, 1};
    rect->sizeDelta = {1080, 190};
    const Sprite* picture = Resources::sprite("Pirates/Pawn/Idle_West_0");
    ASSERT_NE(picture, nullptr);
    const float radius = 0.5f * std::max(picture->worldSize().x, picture->worldSize().y) * 64;  // pixels
    const struct {
        const char* name;
        Vec2 screen;
        bool chosen;
    } cases[] = {
        {"centre under the bar", {270, 900}, false},
        {"half under the bar", {270, kH - 95}, false},
        {"touching the bar", {270, kH - 95 - radius - 5}, false},
        {"just below the bar", {270, kH - 95 - radius - 12}, true},
        {"half off the left edge", {radius * 0.5f, 480}, false},
        {"wholly inside the left edge", {radius + 12, 480}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tutorial* t = makeTutorial();
        NPCBugger* boat = pirate(NPCType::Low, c.screen);
        boat->gameObject()->addComponent<SpriteRenderer>()->sprite = picture;
        for (int i = 0; i < 24; ++i) frame(kDt);  // past the half second, before the message
        EXPECT_EQ(t->target.get() == boat->gameObject(), c.chosen);
        EXPECT_FALSE(t->isShowingMessage());
        if (GameObject* effect = t->effectInstance.get()) destroyImmediate(effect);
        destroyImmediate(t->gameObject());
        destroyImmediate(boat->gameObject());
    }
}

TEST_F(TutorialTest, EachLessonPointsAtItsOwnKindAndNeverAtAHighPirate) {
    Tutorial* t = makeTutorial();
    pirate(NPCType::High);
    NPCBugger* medium = pirate(NPCType::Medium);
    EXPECT_FALSE(runUntilShown(t, 3));  // the first lesson wants a Low pirate
    EXPECT_FALSE(t->target);

    NPCBugger* low = pirate(NPCType::Low);
    ASSERT_TRUE(runUntilShown(t, 2));
    EXPECT_EQ(t->target.get(), low->gameObject());
    EXPECT_EQ(shownText(t), kLesson0);
    t->CloseTutorial();

    ASSERT_TRUE(runUntilShown(t, 2));
    EXPECT_EQ(t->target.get(), medium->gameObject());
    EXPECT_EQ(shownText(t), kLesson1);
}

// --- when the message comes ---------------------------------------------------------

TEST_F(TutorialTest, TheMessageWaitsHalfASecondAfterTheLevelStartsAndAfterTheTargetIsChosen) {
    Tutorial* t = makeTutorial();
    NPCBugger* boat = pirate(NPCType::Low);
    frame(kDt);
    const float start = t->lastMessageTime;
    float chosen = -1;
    float shown = -1;
    for (int i = 0; i < 100 && shown < 0; ++i) {
        frame(kDt);
        if (chosen < 0 && t->readyForMessage) chosen = Time::levelTime();
        if (t->isShowingMessage()) shown = Time::levelTime();
    }
    EXPECT_GT(chosen, start + 0.5f);
    EXPECT_LE(chosen, start + 0.5f + kDt);
    EXPECT_GT(shown, chosen + 0.5f);
    EXPECT_LE(shown, chosen + 0.5f + kDt);

    // Shown: frozen in mode Tutorial, the text in all three labels, the
    // mark on the pirate.
    EXPECT_EQ(gm->mode, GameMode::Tutorial);
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_EQ(t->text->text, kLesson0);
    EXPECT_EQ(t->textOutline->text, kLesson0);
    EXPECT_EQ(t->textShadow->text, kLesson0);
    GameObject* effect = t->effectInstance.get();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->transform().position(), boat->transform().position());

    // While frozen the mark turns by 25 degrees per second of fixed step
    // for each 1/60 s of real time (30 degrees a second), follows its
    // pirate, and the panel slides in on real time.
    const float angle = effect->transform().eulerAngles().z;
    boat->transform().setPosition({1, 2, 0});
    runReal(10 * kDt);
    EXPECT_NEAR(std::fmod(effect->transform().eulerAngles().z - angle + 360.0f, 360.0f), 10 * kDt * 60 * 25 * 0.02f,
                1e-3f);
    EXPECT_EQ(effect->transform().position(), (Vec3{1, 2, 0}));
    runReal(0.5);
    EXPECT_TRUE(t->panel->isInView());
    EXPECT_EQ(gm->mode, GameMode::Tutorial);
}

TEST_F(TutorialTest, APirateThatComesIntoViewLaterIsExplainedHalfASecondAfterItArrives) {
    Tutorial* t = makeTutorial();
    NPCBugger* boat = pirate(NPCType::Low, {-300, 480});
    advanceTo(2);
    EXPECT_FALSE(t->readyForMessage);  // still looking, every frame
    boat->transform().setPosition(camera->screenToWorldPoint({100, 480, 0}));
    frame(kDt);
    ASSERT_TRUE(t->readyForMessage);
    const float chosen = Time::levelTime();
    ASSERT_TRUE(runUntilShown(t, 2));
    EXPECT_GT(Time::levelTime(), chosen + 0.5f);
    EXPECT_LE(Time::levelTime(), chosen + 0.5f + kDt);
}

TEST_F(TutorialTest, AMessageNeverReplacesAnotherModeThatCameFirst) {
    for (GameMode other : {GameMode::GameOver, GameMode::Paused, GameMode::LevelComplete}) {
        SCOPED_TRACE(static_cast<int>(other));
        gm->SetMode(GameMode::Playing);
        Tutorial* t = makeTutorial();
        NPCBugger* boat = pirate(NPCType::Low);
        while (!t->readyForMessage) frame(kDt);
        // In the very frame the message falls due the level ends (or pauses).
        modeAt->at = Time::levelTime() + 0.5f;
        modeAt->mode = other;
        runReal(1);
        EXPECT_EQ(gm->mode, other);
        EXPECT_FALSE(t->isShowingMessage());
        if (GameObject* fx = t->effectInstance.get()) world().destroyImmediate(fx);
        world().destroyImmediate(t->gameObject());
        world().destroyImmediate(boat->gameObject());
    }
}

// --- closing ------------------------------------------------------------------------

TEST_F(TutorialTest, ClosingResumesPlaySavesAndMovesOnToTheNextLesson) {
    Tutorial* t = makeTutorial();
    pirate(NPCType::Low);
    ASSERT_TRUE(runUntilShown(t, 2));
    runReal(0.5);
    t->CloseTutorial();
    EXPECT_EQ(gm->mode, GameMode::Playing);
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_EQ(t->atMessage, 1);
    EXPECT_FALSE(t->target);
    EXPECT_FALSE(t->effectInstance);
    EXPECT_FALSE(t->readyForMessage);
    EXPECT_FALSE(t->panel->isReady());  // sliding out
    SaveData::CorvaneTutorial saved = savedProgress();
    EXPECT_TRUE(saved.loaded);
    EXPECT_EQ(saved.corvaneTutorialMessageAt, 1);
    EXPECT_TRUE(saved.corvaneTutorialEnabled);

    // A second press while the panel leaves skips no lesson.
    t->CloseTutorial();
    EXPECT_EQ(t->atMessage, 1);
    EXPECT_EQ(savedProgress().corvaneTutorialMessageAt, 1);

    pirate(NPCType::Medium);
    ASSERT_TRUE(runUntilShown(t, 2));
    EXPECT_EQ(shownText(t), kLesson1);
    t->CloseTutorial();
    EXPECT_EQ(savedProgress().corvaneTutorialMessageAt, 2);

    // Both lessons done: nothing more, whatever sails by.
    pirate(NPCType::Low);
    pirate(NPCType::Medium);
    EXPECT_FALSE(runUntilShown(t, 3));
    EXPECT_FALSE(t->target);
}

TEST_F(TutorialTest, ThePanelButtonsCloseAndSwitchOff) {
    Tutorial* t = makeTutorial();
    pirate(NPCType::Low);
    ASSERT_TRUE(runUntilShown(t, 2));
    runReal(0.5);  // the panel slides in on real time
    click("Tutorial/MessageGUI/Panel/Button Close");
    EXPECT_EQ(gm->mode, GameMode::Playing);
    EXPECT_EQ(t->atMessage, 1);

    pirate(NPCType::Medium);
    ASSERT_TRUE(runUntilShown(t, 2));
    runReal(0.5);
    click("Tutorial/MessageGUI/Panel/Button Switch Off");
    EXPECT_EQ(gm->mode, GameMode::Playing);
    EXPECT_FALSE(t->isEnabled);
    SaveData::CorvaneTutorial saved = savedProgress();
    EXPECT_EQ(saved.corvaneTutorialMessageAt, 2);
    EXPECT_FALSE(saved.corvaneTutorialEnabled);
    EXPECT_TRUE(logs.empty()) << logs.front();
}

TEST_F(TutorialTest, SwitchedOffItStaysOffInTheNextLevel) {
    Tutorial* t = makeTutorial();
    pirate(NPCType::Low);
    ASSERT_TRUE(runUntilShown(t, 2));
    t->SwitchOff();
    EXPECT_EQ(gm->mode, GameMode::Playing);
    EXPECT_FALSE(t->effectInstance);
    EXPECT_FALSE(savedProgress().corvaneTutorialEnabled);
    EXPECT_EQ(savedProgress().corvaneTutorialMessageAt, 1);

    world().destroyImmediate(t->gameObject());
    Tutorial* next = makeTutorial();
    pirate(NPCType::Medium);
    EXPECT_FALSE(runUntilShown(next, 3));
    EXPECT_FALSE(next->isEnabled);
    EXPECT_FALSE(next->target);
}

// --- saved progress -----------------------------------------------------------------

struct SavedCase {
    const char* name;
    int messageAt;
    bool enabled;
    const char* expected;  // nullptr: no message ever
};

class TutorialSavedTest : public TutorialTest, public ::testing::WithParamInterface<SavedCase> {};

TEST_P(TutorialSavedTest, TheSavedProgressDecidesWhatComesNext) {
    saveProgress(GetParam().messageAt, GetParam().enabled);
    Tutorial* t = makeTutorial();
    pirate(NPCType::Low);
    pirate(NPCType::Medium);
    const bool shown = runUntilShown(t, 3);
    if (GetParam().expected) {
        ASSERT_TRUE(shown);
        EXPECT_EQ(shownText(t), GetParam().expected);
    } else {
        EXPECT_FALSE(shown);
        EXPECT_FALSE(t->effectInstance);
        EXPECT_EQ(gm->mode, GameMode::Playing);
    }
}

INSTANTIATE_TEST_SUITE_P(Saves, TutorialSavedTest,
                         ::testing::Values(SavedCase{"first", 0, true, kLesson0},
                                           SavedCase{"secondLessonNext", 1, true, kLesson1},
                                           SavedCase{"bothDone", 2, true, nullptr},
                                           SavedCase{"pastTheEnd", 9, true, nullptr},
                                           SavedCase{"switchedOff", 0, false, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TutorialTest, WithoutASaveTheFirstLessonComesUnlessTheSceneSwitchesItOff) {
    Tutorial* t = makeTutorial();
    t->isEnabled = false;  // as a scene would set it
    pirate(NPCType::Low);
    EXPECT_FALSE(runUntilShown(t, 2));
    t->isEnabled = true;
    ASSERT_TRUE(runUntilShown(t, 2));
    EXPECT_EQ(shownText(t), kLesson0);
}

}  // namespace
}  // namespace th::test
