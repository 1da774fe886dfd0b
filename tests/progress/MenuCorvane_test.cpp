/*
 * Checks the level selection menu: opening it, or calling LoadScores() on it, reads the saved best
 * scores and sets each button's score texts, lock, tint and pulse. A level is open if it is the
 * first, if it was passed itself or if the one before it was passed, and an open level not yet
 * passed pulses. The tests save a record before opening, since the buttons show what was on disk
 * at that moment. Around the menu stand plain menus for the main screen and two scoreboards, used
 * to follow the buttons and the back key.
 */
#include "progress/MenuCorvane.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "../ui/MenuTestSupport.h"
#include "level/GameManager.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiGraphic.h"
#include "progress/SaveData.h"
#include "ui/ScalerHover.h"

namespace th::test {
namespace {

class MenuCorvaneTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        makeMenus();
    }
    /// The four menus; again after removing the last ones.
    void makeMenus() {
        // Tests find menus by name, so the earlier set has to be gone before a new one is built;
        // destroying at once guarantees that. On the call from SetUp there is nothing to remove.
        for (const char* name : {"Main", "Levels", "Mine", "World"}) {
            if (GameObject* o = world().find(name)) destroyImmediate(o);
        }
        // The menus refer to each other in both directions ("#Levels" and "#Mine"), so they are
        // built in one call, where a reference may point to an object further down the list.
        buildObjects({menuObject("Main", "Menu", {{"nextMenu", "#Levels"}}, "Center"),
                      menuObject("Levels", "MenuCorvane",
                                 {{"previousMenu", "#Main"},
                                  {"corvaneScoreboardMenu", "#Mine"},
                                  {"corvaneGlobalScoreboardMenu", "#World"}},
                                 "Bottom", levelButtons(true)),
                      menuObject("Mine", "Menu", {{"previousMenu", "#Levels"}}),
                      menuObject("World", "Menu", {{"previousMenu", "#Levels"}})});
        levels = menu<MenuCorvane>("Levels");
        ASSERT_NE(levels, nullptr);
    }
    static void saveBestScores(std::vector<std::int32_t> best) {
        SaveData::CorvaneLevelScores record;
        record.corvaneLevelScores = std::move(best);
        ASSERT_TRUE(SaveData::SaveLoadCorvaneLevelScores::Save(record));
    }
    // Level numbers count from 0 here while the objects are named from 1: levelNum 0 is
    // "Panel/Level1". The child must exist, as the result of find() is used unchecked.
    GameObject* button(int levelNum) const {
        return &levels->transform().find("Panel/Level" + std::to_string(levelNum + 1))->gameObject();
    }
    std::string score(int levelNum) const { return menu_ui::textOf(button(levelNum), "Score")->text; }
    bool open(int levelNum) const { return button(levelNum)->getComponent<Button>()->interactable; }
    // Reads the focus flag, which the menu sets, and not the current scale, so no frames need to
    // run before the check.
    bool pulses(int levelNum) const { return button(levelNum)->getComponent<ScalerHover>()->focus; }
    Color imageTint(int levelNum) const {
        return button(levelNum)->transform().find("Image")->gameObject().getComponent<UiImage>()->color;
    }

    MenuCorvane* levels = nullptr;
};

TEST_F(MenuCorvaneTest, TheButtonsShowBestScoresLocksAndThePulseOnTheNextLevel) {
    const Color locked{0.5f, 0.5f, 0.5f, 0.5f}, white = Color::white();
    // `best` holds the saved scores and the other arrays what each of the six buttons should show.
    // A score of 0 means not played and gives an empty text. For level 1 the pass mark lies at
    // 1600: 1600 opens level 2, while 1599 leaves it locked and level 1 pulsing. With 2300 on the
    // third level alone, the third and fourth are open, the second stays locked, and the first and
    // fourth pulse.
    const struct {
        const char* name;
        std::vector<std::int32_t> best;
        std::array<const char*, 6> scores;
        std::array<bool, 6> open, pulse;
    } cases[] = {
        {"nothing played",
         {0, 0, 0, 0, 0, 0},
         {"", "", "", "", "", ""},
         {true, false, false, false, false, false},
         {true, false, false, false, false, false}},
        {"first passed",
         {1600, 0, 0, 0, 0, 0},
         {"1600", "", "", "", "", ""},
         {true, true, false, false, false, false},
         {false, true, false, false, false, false}},
        {"first played, not passed",
         {1599, 0, 0, 0, 0, 0},
         {"1599", "", "", "", "", ""},
         {true, false, false, false, false, false},
         {true, false, false, false, false, false}},
        // A level passed while the one before it was not stays open and
        // opens the next one.
        {"third passed alone",
         {0, 0, 2300, 0, 0, 0},
         {"", "", "2300", "", "", ""},
         {true, false, true, true, false, false},
         {true, false, false, true, false, false}},
        {"five passed",
         {1700, 1800, 2400, 3100, 3600, 0},
         {"1700", "1800", "2400", "3100", "3600", ""},
         {true, true, true, true, true, true},
         {false, false, false, false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeMenus();  // the scene's button states for each case
        // Saved before opening, because the menu reads the record as it opens.
        saveBestScores(c.best);
        levels->OpenMenu(PanelAnim::Slide);
        for (int n = 0; n < 6; ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(score(n), c.scores[static_cast<std::size_t>(n)]);
            // The two shadow texts lie behind the score and have to carry the same string,
            // including the empty one.
            EXPECT_EQ(menu_ui::textOf(button(n), "ScoreShadowA")->text, c.scores[static_cast<std::size_t>(n)]);
            EXPECT_EQ(menu_ui::textOf(button(n), "ScoreShadowB")->text, c.scores[static_cast<std::size_t>(n)]);
            EXPECT_EQ(open(n), c.open[static_cast<std::size_t>(n)]);
            // The lock shows twice, as a button that cannot be pressed and as a grey,
            // half-transparent picture, and both must agree.
            EXPECT_EQ(imageTint(n), c.open[static_cast<std::size_t>(n)] ? white : locked);
            EXPECT_EQ(pulses(n), c.pulse[static_cast<std::size_t>(n)]);
        }
    }
}

TEST_F(MenuCorvaneTest, LoadScoresAfterAGameOpensTheNextLevel) {
    saveBestScores({0, 0, 0, 0, 0, 0});
    levels->OpenMenu(PanelAnim::Slide);
    ASSERT_FALSE(open(1));
    // The record changes while the menu is open, as after a game. LoadScores() must pick it up
    // without a new opening: 2000 passes level 1, so level 2 unlocks and the pulse moves from the
    // first button to the second.
    saveBestScores({2000, 0, 0, 0, 0, 0});
    levels->LoadScores();
    EXPECT_EQ(score(0), "2000");
    EXPECT_TRUE(open(1));
    EXPECT_EQ(imageTint(1), Color::white());
    EXPECT_TRUE(pulses(1));
    EXPECT_FALSE(pulses(0));
}

TEST_F(MenuCorvaneTest, TheScoreboardButtonsAndTheBackKey) {
    levels->OpenMenu(PanelAnim::Slide);
    releaseEscape(0.25);  // still sliding in: no back action
    EXPECT_EQ(Menu::GetCurrentMenu(), levels);
    // Six more frames add 0.3 s, which brings the panel to the centre. The assertion makes sure
    // the rest of the test starts from a panel at rest.
    for (int i = 0; i < 6; ++i) frame(0.05);
    ASSERT_EQ(levels->panel()->slidePos, SlidePos::Center);

    levels->OpenCorvaneGlobalScoreboardMenu();
    EXPECT_EQ(Menu::GetCurrentMenu(), menu("World"));
    // Gives the panels 0.6 s to finish sliding before the next menu is opened; the later waits of
    // twelve frames do the same.
    for (int i = 0; i < 12; ++i) frame(0.05);
    menu("World")->OpenPreviousMenu();
    for (int i = 0; i < 12; ++i) frame(0.05);
    levels->OpenCorvaneScoreboardMenu();
    EXPECT_EQ(Menu::GetCurrentMenu(), menu("Mine"));
    for (int i = 0; i < 12; ++i) frame(0.05);
    menu("Mine")->OpenPreviousMenu();
    for (int i = 0; i < 12; ++i) frame(0.05);

    // With the panel back in the centre the key is accepted and leads to the main menu. The
    // selection panel is no longer ready from that moment, while it is still sliding out.
    releaseEscape();
    EXPECT_EQ(Menu::GetCurrentMenu(), menu("Main"));
    EXPECT_FALSE(levels->panel()->isReady());  // leaving
}

}  // namespace
}  // namespace th::test
