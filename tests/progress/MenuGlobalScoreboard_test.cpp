/*
 * Checks how the global scoreboard turns a reply of the game service into rows, colours, a pulse
 * and a status line. Most tests hand a reply straight to getGameDataDone and then read the four
 * rows back through the fixture's helpers; the last one lets frames run to see when a request is
 * made. Opening the menu blanks the rows and shows the loading text, and a reply of whatever kind
 * ends the loading. A good reply is remembered in memory and in a file of the save directory, and
 * a later failure falls back on it. Tests that expect no old board therefore have to start without
 * one.
 */
#include "progress/MenuGlobalScoreboard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../ui/MenuTestSupport.h"
#include "level/GameManager.h"
#include "platform/ui/UiGraphic.h"
#include "progress/GameApi.h"
#include "ui/Scaler.h"

namespace th::test {
namespace {

// kEven and kOdd repeat the `normalColors` given to the menu in SetUp and must change together
// with them. kHighlight is not passed in, so it has to match the colour the scoreboard uses by
// itself.
const Color kEven{0.1f, 0.1f, 0.1f, 1}, kOdd{0.2f, 0.2f, 0.2f, 1}, kHighlight{0.1691176f, 1, 0.3811358f, 1};
// The order fixes the indices into what `texts` returns: 0 is the name, 2 the accuracy and 5 the
// score.
const std::vector<const char*> kTexts{"Username", "Platform", "Accuracy", "Wave", "Time", "CollectiveScore"};

// 1 of 3 is 33.3 percent and shows as 34%, so the result is rounded up and not to the nearest; 7
// of 10 is exact and stays at 70%. Hits of "0" give N/A while "0.0" gives 0%, yet taps of "0.0"
// are refused like "0". Text that is not wholly a number, even "7 " with its trailing space, gives
// N/A.
TEST(MenuGlobalScoreboardAccuracy, RoundsUpAndRefusesWhatItCannotDivide) {
    const struct {
        const char *hits, *taps, *shown;
    } cases[] = {
        {"7", "9", "78%"},     {"7", "10", "70%"}, {"10", "10", "100%"}, {"1", "3", "34%"},
        {"0", "9", "N/A"},     {"5", "0", "N/A"},  {"0.0", "4", "0%"},   {"5", "0.0", "N/A"},
        {"seven", "9", "N/A"}, {"", "", "N/A"},    {"7 ", "9", "N/A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuGlobalScoreboard::accuracyText(c.hits, c.taps), c.shown) << c.hits << " / " << c.taps;
    }
}

// Builds a scoreboard of four rows for a player named Ahab. Four rows leave at least one empty for
// the replies of up to three entries, which shows how unused rows look.
class MenuGlobalScoreboardTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // The game manager and the service client exist before the menu is built; the manager's
        // user name is the one that entries are matched against.
        gm = world().create("GameManager")->addComponent<GameManager>();
        gm->username = "Ahab";
        gm->mainMenuSceneIndex = -1;  // scenes made in code
        world().create("GameApi")->addComponent<GameApi>();
        Json panel = scoreRows(4, kTexts, "row", "loading");
        // The status line is added to the same panel as the rows, and the menu finds it through
        // the id "status".
        panel.push_back({{"name", "Status"}, {"id", "status"}, {"components", {{{"type", "UiText"}}}}});
        buildObjects({menuObject("World", "MenuGlobalScoreboard",
                                 {{"scoresList", rowRefs(4, "row")},
                                  {"loadingText", "#loading"},
                                  {"statusText", "#status"},
                                  {"normalColors", {{0.1, 0.1, 0.1, 1}, {0.2, 0.2, 0.2, 1}}}},
                                 "Bottom", panel)});
        board = menu<MenuGlobalScoreboard>("World");
        ASSERT_NE(board, nullptr);
    }
    GameObject* row(int r) const { return world().find("World/Panel/Row" + std::to_string(r)); }
    std::vector<std::string> texts(int r) const {
        std::vector<std::string> out;
        for (const char* t : kTexts) out.push_back(menu_ui::textOf(row(r), t)->text);
        return out;
    }
    Color colour(int r) const { return menu_ui::textOf(row(r), "Username")->color; }
    bool pulsing(int r) const { return row(r)->getComponent<Scaler>()->enabled(); }
    bool loadingShown() const { return board->loadingText->activeSelf(); }
    /// The status line's text; "" while it is hidden.
    std::string status() const {
        // Text left in a hidden line does not count, so a test that expects "" passes when the
        // line is switched off, whatever it last said.
        const UiText* t = board->statusText.get();
        return t->gameObject()->activeSelf() ? t->text : "";
    }
    std::filesystem::path keptFile() const { return saveDir / MenuGlobalScoreboard::fileName; }
    // Read in binary so that the comparison with a reply is byte for byte. A file that is not
    // there reads as "".
    std::string kept() const {
        std::ifstream in(keptFile(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Number of objects still waiting for the board request to end. A key that is not in the map
    // counts as none.
    std::size_t waitingForTheBoard() const {
        const auto& waiting = GameApi::instance()->waitingObjects;
        auto it = waiting.find("getGameData");
        return it == waiting.end() ? 0 : it->second.size();
    }

    GameManager* gm = nullptr;
    MenuGlobalScoreboard* board = nullptr;
};

TEST_F(MenuGlobalScoreboardTest, EntriesFillTheRowsAndOnlyThisPlayersOwnAreHighlighted) {
    const std::string me = GameApi::getPlatform();
    // A platform sure to differ from this device's: "iPhone" when it is Android, otherwise
    // "Android".
    const std::string other = me == "Android" ? "iPhone" : "Android";
    board->OpenMenu(PanelAnim::Slide);
    // The first entry shares only the player's name and the third only the platform; the second
    // shares both and is the one to be highlighted. Its numbers are plain JSON numbers while the
    // others are strings, so both forms are covered.
    board->getGameDataDone(
        replyOf(R"({"success": true, "message": "", "data": [
        {"username": "Ahab", "platform": ")" +
                other + R"(", "hits": "7", "taps": "9", "wave": "4", "seconds": "95", "final_score": "5100"},
        {"username": "Ahab", "platform": ")" +
                me + R"(", "hits": 0, "taps": 12, "wave": 3, "seconds": 80, "final_score": 4200},
        {"username": "Starbuck", "platform": ")" +
                me + R"(", "hits": "9", "taps": "9", "wave": "2", "seconds": "61", "final_score": "3000"}
    ]})"));
    EXPECT_FALSE(loadingShown());
    EXPECT_EQ(texts(0), (std::vector<std::string>{"Ahab", other, "78%", "4", "95", "5100"}));
    // Numbers in the reply are shown as the service wrote them.
    EXPECT_EQ(texts(1), (std::vector<std::string>{"Ahab", me, "N/A", "3", "80", "4200"}));
    EXPECT_EQ(texts(2)[2], "100%");
    EXPECT_EQ(texts(3), std::vector<std::string>(6, ""));
    // Rows that are not the player's own alternate by row number: 0 and 2 even, 3 odd. The unused
    // fourth row gets its colour as well.
    const Color expected[] = {kEven, kHighlight, kEven, kOdd};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(colour(r), expected[r]);
        EXPECT_EQ(menu_ui::textOf(row(r), "CollectiveScore")->color, expected[r]);
        EXPECT_EQ(pulsing(r), r == 1);
    }
}

TEST_F(MenuGlobalScoreboardTest, WithoutABoardTheRowsStayEmptyAndTheStatusSaysWhy) {
    // The body decides before the status does: a 503 with readable JSON counts as a service
    // without a board, while a 200 with an empty body, or without "success", is a bad reply.
    // Entries sent along with "success": false are ignored, and "data" that is not a list is no
    // board.
    const struct {
        const char* text;
        long status;
        const char* why;
    } replies[] = {
        {"", 0, MenuGlobalScoreboard::unreachableText},
        {"<html>502</html>", 502, MenuGlobalScoreboard::badReplyText},
        {"", 200, MenuGlobalScoreboard::badReplyText},
        {R"({"message": "hello"})", 200, MenuGlobalScoreboard::badReplyText},
        {R"({"success": false, "message": "down", "data": [{"username": "Ahab"}]})", 503,
         MenuGlobalScoreboard::noBoardText},
        {R"({"success": true, "message": ""})", 200, MenuGlobalScoreboard::noBoardText},
        {R"({"success": true, "data": {"username": "Ahab"}})", 200, MenuGlobalScoreboard::noBoardText},
    };
    for (const auto& c : replies) {
        SCOPED_TRACE(c.text);
        board->OpenMenu(PanelAnim::Slide);
        // Puts a name on the first row, so that the blank rows further down prove that the second
        // opening cleared them and were not merely blank from the start.
        board->getGameDataDone(replyOf(R"({"success": true, "data": [{"username": "Old"}]})"));
        MenuGlobalScoreboard::lastBoard().clear();  // no board fetched before
        board->OpenMenu(PanelAnim::Slide);
        EXPECT_TRUE(loadingShown());
        EXPECT_EQ(texts(0)[0], "");  // opening clears what was shown
        board->getGameDataDone(replyOf(c.text, c.status));
        EXPECT_FALSE(loadingShown());
        for (int r = 0; r < 4; ++r) EXPECT_EQ(texts(r), std::vector<std::string>(6, "")) << r;
        EXPECT_EQ(status(), c.why);
    }
}

TEST_F(MenuGlobalScoreboardTest, TheBoardKeptByAnEarlierRunIsShownMarkedOldUntilANewOneComes) {
    const std::string earlier =
        R"({"success": true, "data": [{"username": "Old", "final_score": "4200", "mine": true}]})";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the menu can read it.
    std::ofstream(keptFile(), std::ios::binary) << earlier;
    // The same three kinds of failure as without an old board, but each has its own text saying
    // that what is shown is old.
    const struct {
        const char* text;
        long status;
        const char* why;
    } replies[] = {
        {"", 0, MenuGlobalScoreboard::oldBoardText},
        {"<html>502</html>", 502, MenuGlobalScoreboard::oldBoardBadReplyText},
        {R"({"success": false, "message": "down"})", 503, MenuGlobalScoreboard::oldBoardNoDataText},
    };
    for (const auto& c : replies) {
        SCOPED_TRACE(c.text);
        board->OpenMenu(PanelAnim::Slide);
        board->getGameDataDone(replyOf(c.text, c.status));
        EXPECT_FALSE(loadingShown());
        EXPECT_EQ(texts(0)[0], "Old");
        EXPECT_EQ(texts(0)[5], "4200");
        EXPECT_TRUE(pulsing(0)) << "the device's own entry, as the service marked it";
        EXPECT_EQ(texts(1), std::vector<std::string>(6, ""));
        EXPECT_EQ(status(), c.why);
        EXPECT_EQ(kept(), earlier) << "a board that did not come replaces nothing";
    }

    const std::string now = R"({"success": true, "data": [{"username": "New", "final_score": "5000"}]})";
    board->getGameDataDone(replyOf(now));
    EXPECT_EQ(texts(0)[0], "New");
    EXPECT_EQ(status(), "");
    // The file holds the whole reply as it came, not a text written anew from the parsed entries.
    EXPECT_EQ(kept(), now);
    // And the board fetched in this run is the one shown without an answer.
    board->OpenMenu(PanelAnim::Slide);
    board->getGameDataDone(replyOf("", 0));
    EXPECT_EQ(texts(0)[0], "New");
    EXPECT_EQ(status(), MenuGlobalScoreboard::oldBoardText);
}

TEST_F(MenuGlobalScoreboardTest, ADamagedKeptBoardIsSetAsideAndNotShown) {
    // Cut off inside a string, as a half-written file would be, so it cannot be parsed.
    std::ofstream(keptFile(), std::ios::binary) << R"({"success": true, "data": [{"username": "Ol)";
    board->getGameDataDone(replyOf("", 0));
    EXPECT_EQ(texts(0)[0], "");
    EXPECT_EQ(status(), MenuGlobalScoreboard::unreachableText);
    EXPECT_TRUE(logged("no old board is shown"));
    // The damaged file is kept under a new name beside the old place rather than deleted.
    EXPECT_TRUE(std::filesystem::exists(keptFile().string() + ".damaged-1"));
}

TEST_F(MenuGlobalScoreboardTest, TheServicesMineMarksTheOwnEntriesWhereItIsSent) {
    const std::string me = GameApi::getPlatform();
    board->getGameDataDone(replyOf(R"({"success": true, "data": [
        {"username": "Pellam", "platform": ")" +
                                   me + R"(", "mine": true},
        {"username": "Ahab", "platform": ")" +
                                   me + R"(", "mine": false},
        {"username": "Ahab", "platform": ")" +
                                   me + R"("},
        {"username": "Stubb", "platform": ")" +
                                   me + R"(", "mine": "yes"}
    ]})"));
    // Where "mine" is a boolean it outranks the name: row 0 is marked under a foreign name and row
    // 1 is not, though name and platform both match. Row 2 has no "mine" and falls back on name
    // and platform. Row 3 sends a string instead of a boolean and its name does not match either.
    const bool own[] = {true, false, true, false};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(pulsing(r), own[r]) << r;
        EXPECT_EQ(colour(r), own[r] ? kHighlight : (r % 2 ? kOdd : kEven)) << r;
    }
}

TEST_F(MenuGlobalScoreboardTest, TheBoardIsRequestedOnTheFirstFrameAfterEachOpeningAndAfterAPostedGame) {
    // Without a service address a request ends in the frame it was made,
    // with an absent reply: the loading text goes and nothing is shown.
    EXPECT_FALSE(board->isLoaded());
    ASSERT_TRUE(loadingShown());
    // One frame is enough both to make the request and to end it.
    frame();
    EXPECT_TRUE(board->isLoaded());
    EXPECT_FALSE(loadingShown());
    EXPECT_TRUE(logged("request gameData not sent"));

    board->OpenMenu(PanelAnim::Slide);
    EXPECT_FALSE(board->isLoaded());
    EXPECT_TRUE(loadingShown());
    frame();
    EXPECT_TRUE(board->isLoaded());
    EXPECT_FALSE(loadingShown());

    // Even a refused post asks for the board again. The request waits until the next frame ends
    // it.
    board->postCorvaneGameDone(replyOf(R"({"success": false})"));
    EXPECT_EQ(waitingForTheBoard(), 1u);
    frame();
    EXPECT_EQ(waitingForTheBoard(), 0u);
}

}  // namespace
}  // namespace th::test
