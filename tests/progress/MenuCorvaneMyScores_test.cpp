/*
 * Checks the player's own score table: each opening reads the saved records again and fills seven
 * rows of six texts. Tests save a table or the best scores first, may set the static latest row,
 * then open the board and read back texts, colours and pulsing. The latest row is shared state
 * outside the menu object; an opening that can highlight it resets it to -1, so the highlight
 * lasts for one showing. When the saved table is missing or empty, the best scores fill the first
 * row instead.
 */
#include "progress/MenuCorvaneMyScores.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ui/MenuTestSupport.h"
#include "platform/ui/UiGraphic.h"
#include "progress/SaveData.h"
#include "ui/Scaler.h"

namespace th::test {
namespace {

// The even and odd colours repeat the `normalColors` given to the menu in SetUp; change both
// together.
const Color kEven{0.1f, 0.1f, 0.1f, 1}, kOdd{0.2f, 0.2f, 0.2f, 1}, kHighlight{0.1691176f, 1, 0.3811358f, 1};
// Column order of a row: five level scores, then their sum. Index 5 of texts() is therefore the
// sum.
const std::vector<const char*> kTexts{"Level1Score", "Level2Score", "Level3Score",
                                      "Level4Score", "Level5Score", "CollectiveScore"};

class MenuCorvaneMyScoresTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        buildObjects(
            {menuObject("Mine", "MenuCorvaneMyScores",
                        {{"scoresList", rowRefs(7, "row")}, {"normalColors", {{0.1, 0.1, 0.1, 1}, {0.2, 0.2, 0.2, 1}}}},
                        "Bottom", scoreRows(7, kTexts, "row"))});
        board = menu<MenuCorvaneMyScores>("Mine");
        ASSERT_NE(board, nullptr);
    }
    // Rows run from best to worst and their columns differ by one, so a swapped row or column
    // shows. With seven rows, row 0 has v = 7000: 7000 to 7004, and the sum 5 x 7000 + 10 = 35010.
    // A count of 0 still saves a table, one that is present but empty.
    static void saveTable(int rowCount) {
        SaveData::CorvaneCollectiveScores record;
        record.corvaneCollectiveScores.emplace();
        for (int r = 0; r < rowCount; ++r) {
            const std::int32_t v = 1000 * (rowCount - r);
            record.corvaneCollectiveScores->push_back({v, v + 1, v + 2, v + 3, v + 4, 5 * v + 10});
        }
        ASSERT_TRUE(SaveData::SaveLoadCorvaneCollectiveScores::Save(record));
    }
    GameObject* row(int r) const { return world().find("Mine/Panel/Row" + std::to_string(r)); }
    std::vector<std::string> texts(int r) const {
        std::vector<std::string> out;
        for (const char* t : kTexts) out.push_back(menu_ui::textOf(row(r), t)->text);
        return out;
    }
    Color colour(int r) const { return menu_ui::textOf(row(r), "CollectiveScore")->color; }
    bool pulsing(int r) const { return row(r)->getComponent<Scaler>()->enabled(); }

    MenuCorvaneMyScores* board = nullptr;
};

TEST_F(MenuCorvaneMyScoresTest, TheLatestRowIsHighlightedAndPulsesOnThisShowingOnly) {
    saveTable(7);
    // A zero-based row index, set before opening because the opening reads it.
    MenuCorvaneMyScores::latestScore() = 3;
    board->OpenMenu(PanelAnim::Slide);
    EXPECT_EQ(texts(0), (std::vector<std::string>{"7000", "7001", "7002", "7003", "7004", "35010"}));
    EXPECT_EQ(texts(6), (std::vector<std::string>{"1000", "1001", "1002", "1003", "1004", "5010"}));
    for (int r = 0; r < 7; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(colour(r), r == 3 ? kHighlight : (r % 2 ? kOdd : kEven));
        EXPECT_EQ(menu_ui::textOf(row(r), "Level1Score")->color, colour(r));
        EXPECT_EQ(pulsing(r), r == 3);
    }
    EXPECT_EQ(MenuCorvaneMyScores::latestScore(), -1);
    // A quarter of a second lets the pulse change the row's scale, so the final check shows that
    // the next opening puts it back to 1.
    for (int i = 0; i < 5; ++i) frame(0.05);  // the row breathes meanwhile

    board->OpenMenu(PanelAnim::Slide);
    EXPECT_EQ(colour(3), kOdd);
    EXPECT_FALSE(pulsing(3));
    EXPECT_EQ(row(3)->transform().localScale(), Vec3(1, 1, 1));
}

TEST_F(MenuCorvaneMyScoresTest, ALatestRowPastTheShownRowsHighlightsNothingAndStays) {
    saveTable(2);
    // Row 5 exists on the panel but not in the two-row table. No row is highlighted then, and the
    // index is kept instead of being reset to -1.
    MenuCorvaneMyScores::latestScore() = 5;
    board->OpenMenu(PanelAnim::Slide);
    for (int r = 0; r < 7; ++r) EXPECT_FALSE(pulsing(r)) << r;
    EXPECT_EQ(texts(1)[5], "5010");
    EXPECT_EQ(texts(2), std::vector<std::string>(6, ""));
    EXPECT_EQ(MenuCorvaneMyScores::latestScore(), 5);
}

TEST_F(MenuCorvaneMyScoresTest, WithoutATableTheFirstRowShowsTheBestScores) {
    // The missing table has to be tried first: once the empty one is saved it stays on disk for
    // the rest of the test.
    for (bool emptyTable : {false, true}) {
        SCOPED_TRACE(emptyTable);
        if (emptyTable) saveTable(0);
        SaveData::CorvaneLevelScores best;
        best.corvaneLevelScores = std::vector<std::int32_t>{1800, 2000, 0, 0, 0, 9000};
        ASSERT_TRUE(SaveData::SaveLoadCorvaneLevelScores::Save(best));
        board->OpenMenu(PanelAnim::Slide);
        // Five levels and their sum; the sixth slot is not part of the row.
        EXPECT_EQ(texts(0), (std::vector<std::string>{"1800", "2000", "0", "0", "0", "3800"}));
        EXPECT_EQ(colour(0), kEven);
        EXPECT_EQ(texts(1), std::vector<std::string>(6, ""));
    }
}

TEST_F(MenuCorvaneMyScoresTest, TheBackKeyWorksOnlyOnceThePanelHasArrived) {
    buildObjects({menuObject("Levels", "Menu", Json::object(), "Center")});
    board->previousMenu = menu("Levels");
    board->OpenMenu(PanelAnim::Slide);
    releaseEscape();
    EXPECT_TRUE(board->isCurrentMenu());
    // Twelve frames of 0.05 s make 0.6 s, enough for the slide to finish; the same key release
    // then leads back to the previous menu.
    for (int i = 0; i < 12; ++i) frame(0.05);
    releaseEscape();
    EXPECT_EQ(Menu::GetCurrentMenu(), menu("Levels"));
}

}  // namespace
}  // namespace th::test
