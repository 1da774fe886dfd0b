// The first level played headless from its scene file: won by a player who
// keeps tapping the pirate nearest the treasure, lost by one who never taps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <set>

#include "LevelTestSupport.h"
#include "level/GameManager.h"
#include "level/LevelSettings.h"
#include "level/NPCWaveSpawner.h"
#include "level/PlayerController.h"
#include "level/Treasure.h"
#include "pirates/NPCBugger.h"
#include "platform/core/Paths.h"
#include "platform/draw/Camera.h"
#include "progress/HighScores.h"
#include "progress/SaveData.h"
#include "ui/SceneFadeInOut.h"

namespace th::test {
namespace {

class Level1Test : public LevelSceneTest {
protected:
    void SetUp() override {
        LevelSceneTest::SetUp();
        // The level's tutorial would freeze the game for its messages.
        SaveData::CorvaneTutorial noTutorial;
        noTutorial.corvaneTutorialEnabled = false;
        ASSERT_TRUE(SaveData::SaveLoadCorvaneTutorial::Save(noTutorial));
        ASSERT_TRUE(world().loadSceneNow(2)) << (logs.empty() ? "" : logs.back());
    }

    /// Opens the level (frozen in Paused) and starts it with Escape.
    void start() {
        frame(1.0 / 60);
        ASSERT_NE(GameManager::instance(), nullptr);
        ASSERT_EQ(GameManager::instance()->mode, GameMode::Paused);
        ASSERT_NE(levelPlayer(), nullptr) << "PlayerStart made the player";
        frame(0.5);
        InputFrame esc;
        esc.releaseKey(Key::Escape);
        frame(1.0 / 60, esc);
        ASSERT_EQ(GameManager::instance()->mode, GameMode::Playing);
    }

    /// Plays until the game ends or `seconds` of frames have run; with
    /// `shoot`, taps the living pirate nearest the treasure on every other frame.
    /// Notes the kinds of pirate that sailed and the highest pirate level.
    GameMode play(bool shoot, double seconds) {
        Treasure* treasure = findObjectOfType<Treasure>();
        bool down = false;
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            for (NPCBugger* p : findObjectsOfType<NPCBugger>()) {
                kindsSeen.insert(p->npcType);
                highestPirateLevel = std::max(highestPirateLevel, p->level);
            }
            GameMode m = GameManager::instance()->mode;
            if (m == GameMode::LevelComplete || m == GameMode::GameOver) return m;
            InputFrame in;
            if (shoot && !down) {
                NPCBugger* nearest = nullptr;
                float best = std::numeric_limits<float>::max();
                for (NPCBugger* p : findObjectsOfType<NPCBugger>()) {
                    float d = distance(p->transform().position(), treasure->transform().position());
                    if (p->hitpoints > 0 && d < best && p->transform().position().y < 5) {
                        best = d;
                        nearest = p;
                    }
                }
                if (nearest) {
                    Vec3 s = Camera::main()->worldToScreenPoint(nearest->transform().position());
                    in.touches.push_back({0, TouchPhase::Began, {s.x, s.y}});
                    down = true;
                }
            } else if (down) {
                in.touches.push_back({0, TouchPhase::Ended, {0, 0}});
                down = false;
            }
            frame(1.0 / 60, in);
        }
        return GameManager::instance()->mode;
    }

    std::set<NPCType> kindsSeen;
    float highestPirateLevel = 0;
};

TEST_F(Level1Test, WonByBeatingTheLastWave) {
    start();
    ASSERT_EQ(play(true, 400), GameMode::LevelComplete);
    PlayerController* player = levelPlayer();
    NPCWaveSpawner* spawner = findObjectOfType<NPCWaveSpawner>();
    EXPECT_TRUE(spawner->ended);
    EXPECT_EQ(spawner->getWave(), 2);
    EXPECT_GT(player->score, 0);
    EXPECT_GT(player->totalHits, 0);
    EXPECT_LE(player->totalHits, player->totalTaps);
    EXPECT_FLOAT_EQ(player->final_score, player->score + player->bonus);
    const int finalScore = static_cast<int>(player->final_score);
    EXPECT_TRUE(logs.empty()) << logs.front();
    EXPECT_EQ(SaveData::SaveLoadPlayerData::Load().coins, finalScore / 50);
    HighScores stored;
    stored.Load();
    EXPECT_EQ(stored.GetScore(0), finalScore) << "the new best of level 1 is kept";
    // The tutorial's second lesson points at a master 1; and no pirate reaches
    // the level that drops cannon crates, whose fast cannon would take hits
    // (and their points) out of the game by chance rather than by the player's play.
    EXPECT_TRUE(kindsSeen.count(NPCType::Medium)) << "a master 1 sails in level 1";
    EXPECT_TRUE(kindsSeen.count(NPCType::Low));
    EXPECT_LT(highestPirateLevel, 6);
}

TEST_F(Level1Test, LostWhenAPirateReachesTheTreasure) {
    start();
    ASSERT_EQ(play(false, 120), GameMode::GameOver);
    EXPECT_TRUE(findObjectOfType<Treasure>()->reached);
    PlayerController* player = levelPlayer();
    EXPECT_EQ(player->bonus, 0);

    EXPECT_EQ(SaveData::SaveLoadPlayerData::Load().coins, 0) << "a lost game pays nothing";
}

TEST_F(Level1Test, SceneChangesGoThroughTheFaderAndResetThePlayer) {
    start();
    GameManager* gm = GameManager::instance();
    ASSERT_TRUE(gm->sceneFader) << "the level's fader was found";
    PlayerController* player = levelPlayer();
    Ref<GameObject> playerObject(player->gameObject());
    frames(400, 1.0 / 60);  // some play
    player->score = 321;

    gm->NewGame(2);  // restart
    EXPECT_EQ(gm->mode, GameMode::Neutral);
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_EQ(player->score, 0);
    const int handle = world().activeScene().handle;
    frames(150, 1.0 / 60);  // the fade-out takes 2 s of real time
    ASSERT_NE(world().activeScene().handle, handle) << "the level was loaded again";
    EXPECT_EQ(world().activeSceneBuildIndex(), 2);
    EXPECT_EQ(GameManager::instance(), gm) << "the first game manager survives";
    EXPECT_EQ(gm->mode, GameMode::Paused) << "a level opens frozen";
    // Each level starts with a player of its own, as a fresh run into the
    // level does, so that its record replays alike.
    EXPECT_FALSE(playerObject) << "the last level's player went with the load";
    ASSERT_EQ(findObjectsOfType<PlayerController>().size(), 1u);
    player = levelPlayer();
    EXPECT_EQ(gm->player.get(), player);
    EXPECT_EQ(player->score, 0);
    EXPECT_EQ(player->wave, -1) << "the new level's spawner has not started a wave";
    playerObject = player->gameObject();
    EXPECT_EQ(LevelSettings::instance()->levelTime, 0);

    gm->NextLevel();
    frames(150, 1.0 / 60);
    EXPECT_EQ(world().activeSceneBuildIndex(), 3);

    gm->SetMode(GameMode::Playing);
    gm->ExitToMenu();
    EXPECT_FALSE(playerObject) << "leaving to the menu destroys the player";
    EXPECT_FALSE(gm->player);
    frames(150, 1.0 / 60);
    EXPECT_EQ(world().activeSceneBuildIndex(), 1);
    EXPECT_EQ(gm->mode, GameMode::Neutral);
}

}  // namespace
}  // namespace th::test
