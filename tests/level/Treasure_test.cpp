/*
 * Hands pirates straight to a Treasure's arrival check and looks at the game mode, bonus and
 * stored scores that follow. Arrivals are direct calls, so no pirate has to sail there, and
 * distance and hitpoints are set exactly. An accepted arrival sets a flag on the treasure that
 * makes later ones count for nothing.
 */
#include <gtest/gtest.h>

#include "LevelTestSupport.h"
#include "level/Treasure.h"
#include "pirates/NPCBugger.h"
#include "progress/HighScores.h"
#include "progress/SaveData.h"

namespace th::test {
namespace {

class TreasureTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        treasure = world().create("Treasure")->addComponent<Treasure>();
        treasure->transform().setPosition({0, 0, 0});
        settings->maxLevelTime = 300;
        // A frame of zero length runs the new treasure once without moving level time.
        frame(0);
    }
    GameObject* pirateAt(Vec3 pos, float hitpoints = 100) {
        GameObject* o = world().create("pirate");
        o->transform().setPosition(pos);
        o->addComponent<NPCBugger>()->hitpoints = hitpoints;
        return o;
    }
    Treasure* treasure = nullptr;
};

TEST_F(TreasureTest, TheThreeEndsOfAGame) {
    struct Case {
        const char* name;
        LevelType type;
        GameMode mode;
        bool bonus;
    };
    // The bonus case stands last because the loop does not reset the player's bonus, which must
    // still be 0 for the two lost games.
    const std::vector<Case> cases = {
        {"numbered level lost", LevelType::Corvane, GameMode::GameOver, false},
        {"defence map lost", LevelType::Tarnhold, GameMode::GameOver, false},
        {"open waters completed", LevelType::CorvaneOpen, GameMode::LevelComplete, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one treasure, so without this reset the second arrival would be ignored.
        treasure->reached = false;
        gm->SetMode(GameMode::Playing);
        settings->levelType = c.type;
        settings->levelTime = 100;
        player->score = 500;
        player->wave = 1;
        treasure->pirateArrived(*pirateAt({0.1f, 0.1f, 0}));
        EXPECT_TRUE(treasure->reached);
        EXPECT_EQ(gm->mode, c.mode);
        EXPECT_EQ(player->bonus != 0, c.bonus);
        EXPECT_EQ(SaveData::SaveLoadPlayerData::Load().coins, 0) << "the treasure never pays coins";
    }
}

// The limit is exclusive: 0.25 away is refused and 0.24 accepted. The accepted pirate comes last,
// showing that the same treasure was able to react all along.
TEST_F(TreasureTest, OnlyALivingPirateCloserThanTheReachedDistanceCounts) {
    treasure->pirateArrived(*pirateAt({0.25f, 0, 0}));
    treasure->pirateArrived(*pirateAt({0, 0.1f, 0}, 0));
    GameObject* rock = world().create("rock");
    treasure->pirateArrived(*rock);
    EXPECT_FALSE(treasure->reached);
    EXPECT_EQ(gm->mode, GameMode::Playing);
    treasure->pirateArrived(*pirateAt({0.24f, 0, 0}));
    EXPECT_TRUE(treasure->reached);
}

TEST_F(TreasureTest, TwoPiratesArrivingTogetherEndTheGameOnce) {
    settings->levelNum = 2;
    player->score = 700;
    treasure->pirateArrived(*pirateAt({0, 0, 0}));
    player->score = 900;  // a second total would offer 900
    treasure->pirateArrived(*pirateAt({0, 0, 0}));
    EXPECT_FLOAT_EQ(player->final_score, 700);
    // Read back through a fresh object, so the 700 comes from storage and not from memory.
    HighScores stored;
    stored.Load();
    EXPECT_EQ(stored.GetScore(2), 700) << "a lost game's score is still offered";
}

}  // namespace
}  // namespace th::test
