/*
 * Plays typed codes into a running level, one input frame at a time, and checks what the handler
 * does to the player's score, the wave spawner, the game mode and the saved level scores. The
 * handler gathers typed letters in a string that lasts across frames and empties it once a code is
 * complete. One code wins the level, the other records the passing scores.
 */
#include "level/CheatHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LevelTestSupport.h"
#include "level/NPCWaveSpawner.h"
#include "progress/HighScores.h"
#include "progress/SaveData.h"

namespace th::test {
namespace {

class CheatHandlerTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        // The game manager adds the handler itself once it knows the type;
        // use that one so that a code is never carried out twice.
        cheats = gm->cheater ? gm->cheater.get() : gm->gameObject()->addComponent<CheatHandler>();
        settings->levelNum = 2;
        spawner = world().create("NPCWaveSpawner")->addComponent<NPCWaveSpawner>();
        spawner->setEnabled(false);  // no waves: only its end of game matters here
    }

    /// One frame per chunk, with the chunk's letters held down and typed.
    void type(const std::vector<std::string>& chunks) {
        for (const std::string& chunk : chunks) {
            InputFrame in;
            // The keys are held along with the text because the handler takes text only while a
            // key or button is down.
            for (char c : chunk) in.pressKey(keyForChar(c));
            in.text = chunk;
            frame(0.02, in);
        }
    }

    CheatHandler* cheats = nullptr;
    NPCWaveSpawner* spawner = nullptr;
};

TEST_F(CheatHandlerTest, TheWinCodeWorksAcrossFramesAmongOtherLetters) {
    player->score = 100;
    // The code is spread over the first three chunks with two stray letters before it. It is
    // complete after "rgo" and the string is emptied, so only the later "zz" is left at the end.
    type({"xqbl", "u", "rgo", "zz"});
    EXPECT_FLOAT_EQ(player->score, 100 + 2300);  // passing score of level number 2
    EXPECT_TRUE(spawner->ended);
    EXPECT_EQ(gm->mode, GameMode::LevelComplete);
    EXPECT_EQ(cheats->runningCheatString, "zz");
}

TEST_F(CheatHandlerTest, TextIsOnlyTakenWhileAKeyOrButtonIsHeld) {
    InputFrame typedOnly;
    typedOnly.text = "blurgo";
    frame(0.02, typedOnly);
    EXPECT_EQ(cheats->runningCheatString, "");
    InputFrame withMouse;
    // A held mouse button is enough, even though no key is down.
    withMouse.mouseHeld[0] = true;
    withMouse.text = "blurgo";
    frame(0.02, withMouse);
    EXPECT_TRUE(spawner->ended);
}

TEST_F(CheatHandlerTest, TheWinCodeInTheWrongStates) {
    // The rows give the state before the code is typed and, in the last column, whether the code
    // should end the game.
    const struct {
        const char* name;
        bool ended;
        GameMode mode;
        bool playerExists;
        bool endsGame;
    } cases[] = {
        {"already won: the score grows, the game is not ended again", true, GameMode::LevelComplete, true, false},
        {"already lost: the spawner still ends it as won", false, GameMode::GameOver, true, true},
        {"main menu: only the typed text is emptied", false, GameMode::Playing, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one player and one spawner, so each round sets all it depends on. The 42
        // is a marker: ending the game totals the score anew and overwrites it, so a final score
        // still at 42 means the game was not ended again.
        player->score = 500;
        player->final_score = 42;
        spawner->ended = c.ended;
        gm->SetMode(c.mode);
        // Switching the player's object off stands in for a menu without a player. It is switched
        // on again at the end of the round.
        if (!c.playerExists) player->gameObject()->setActive(false);
        type({"blurgo"});
        EXPECT_EQ(cheats->runningCheatString, "");
        EXPECT_EQ(spawner->ended, c.ended || c.endsGame);
        EXPECT_EQ(player->final_score != 42, c.endsGame);  // the game was totalled again
        EXPECT_FLOAT_EQ(player->score, c.playerExists ? 500 + 2300 : 500);
        player->gameObject()->setActive(true);
    }
}

TEST_F(CheatHandlerTest, TheUnlockCodeRecordsEveryPassingScore) {
    auto* scores = world().create("HighScores")->addComponent<HighScores>();
    // This score is above the level's passing score, so the code must leave it alone and raise
    // only the others.
    scores->AddScore(4, 9999);
    type({"wizz", "lehoft"});
    EXPECT_EQ(cheats->runningCheatString, "");
    // With no saved list this gives an empty one, so the size check fails cleanly and stops the
    // test before the loop indexes into it.
    const std::vector<std::int32_t> saved =
        SaveData::SaveLoadCorvaneLevelScores::Load().corvaneLevelScores.value_or(std::vector<std::int32_t>{});
    ASSERT_EQ(saved.size(), static_cast<std::size_t>(HighScores::corvaneLevels));
    for (int level = 0; level < HighScores::corvaneLevels; ++level) {
        SCOPED_TRACE(level);
        const int expected = level == 4 ? 9999 : HighScores::LevelLowest[static_cast<std::size_t>(level)];
        EXPECT_EQ(saved[static_cast<std::size_t>(level)], expected);
        EXPECT_EQ(scores->GetScore(level), expected);
    }
    // Unlocking levels must not end the one being played.
    EXPECT_FALSE(spawner->ended);
}

}  // namespace
}  // namespace th::test
