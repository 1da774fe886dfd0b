/*
 * Runs a level's game manager frame by frame and checks how its mode changes and what depends on
 * them: the time scale, the level clock, and the reaction to Escape and to the app going to the
 * background. Other tests cover a second manager in the same world, coins written to the save file
 * and screenshots. Most steps set a mode or an input, run frames of a chosen length and then read
 * the manager's state, so the frame lengths are part of what is tested.
 */
#include <gtest/gtest.h>

#include "LevelTestSupport.h"
#include "platform/core/AppState.h"
#include "platform/core/Settings.h"
#include "platform/draw/MediaSystem.h"
#include "platform/input/TextInput.h"
#include "progress/SaveData.h"

#include <filesystem>
#include <set>

namespace th::test {
namespace {

using GameManagerTest = LevelTest;

// The toggle answers to the key's release, so a single frame with this input is a whole Escape
// press for these tests.
InputFrame escapeReleased() {
    InputFrame in;
    in.releaseKey(Key::Escape);
    return in;
}

TEST_F(GameManagerTest, EscapeTogglesAtMostOncePerQuarterSecondOfRealTime) {
    frame(1.0);  // real time 1.0 (the game clock is capped, real time is not)
    frame(0, escapeReleased());
    EXPECT_EQ(gm->mode, GameMode::Paused);
    EXPECT_EQ(Time::timeScale(), 0);
    // Real time is now 1.2, only 0.2 s after the toggle at 1.0. The refused press must not restart
    // the wait: if it did, the one at 1.3 would come just 0.1 s later and be refused too. The wait
    // has to run on real time, as the time scale is 0 while paused.
    frame(0.2, escapeReleased());  // 0.2 s later: ignored
    EXPECT_EQ(gm->mode, GameMode::Paused);
    frame(0.1, escapeReleased());  // 0.3 s after the accepted toggle
    EXPECT_EQ(gm->mode, GameMode::Playing);
    EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(GameManagerTest, EscapeChangesNothingOutsidePlayingAndPaused) {
    for (GameMode m : {GameMode::LevelComplete, GameMode::GameOver, GameMode::Neutral, GameMode::Tutorial}) {
        gm->SetMode(m);
        // A full second passes before each press, so the quarter-second wait cannot be why it is
        // refused; the mode is.
        frame(1.0, escapeReleased());
        EXPECT_EQ(gm->mode, m);
        EXPECT_EQ(gm->pauseTime, 0) << "a refused toggle leaves pauseTime alone";
    }
}

TEST_F(GameManagerTest, GoingToTheBackgroundPausesALevelInPlayAndComingBackLeavesItPaused) {
    frame(0.1);
    ASSERT_EQ(gm->mode, GameMode::Playing);
    notifyAppSuspended(true);
    EXPECT_EQ(gm->mode, GameMode::Paused);
    EXPECT_EQ(Time::timeScale(), 0);
    notifyAppSuspended(false);
    EXPECT_EQ(gm->mode, GameMode::Paused) << "the player resumes, not the app";
    // Other modes are left as they are.
    gm->SetMode(GameMode::GameOver);
    notifyAppSuspended(true);
    EXPECT_EQ(gm->mode, GameMode::GameOver);
    notifyAppSuspended(false);
}

TEST_F(GameManagerTest, LevelTimeStandsStillOutsidePlaying) {
    frames(10, 0.1);
    const float playing = settings->levelTime;
    EXPECT_NEAR(playing, 1.0f, 1e-4);
    // Four modes of ten 0.1 s frames make 4 s in which the level clock must not move at all, hence
    // the exact comparison. Back in play it goes on from 1.0 and reaches 1.5 after five frames.
    for (GameMode m : {GameMode::Paused, GameMode::Tutorial, GameMode::LevelComplete, GameMode::GameOver}) {
        gm->SetMode(m);
        frames(10, 0.1);
        EXPECT_EQ(settings->levelTime, playing) << "mode " << static_cast<int>(m);
    }
    gm->SetMode(GameMode::Playing);
    frames(5, 0.1);
    EXPECT_NEAR(settings->levelTime, 1.5f, 1e-4);
}

TEST_F(GameManagerTest, ASecondGameManagerRemovesItselfAndTheFirstKeepsItsState) {
    gm->username = "Morwen";
    gm->playerRewarded = true;
    gm->pauseTime = 3.5f;
    GameObject* copyObject = world().create("GameManager (level copy)");
    auto* copy = copyObject->addComponent<GameManager>();
    copy->username = "Pellam";
    // The reference is taken before the frame that removes the copy, and reads as empty once the
    // object is gone. The raw pointers to the copy must not be used after that frame.
    Ref<GameObject> copyRef(copyObject);
    // The copy made the survivor re-run its start routine: a level freezes.
    EXPECT_EQ(gm->mode, GameMode::Paused);
    frame(0);
    EXPECT_FALSE(copyRef);
    EXPECT_EQ(GameManager::instance(), gm);
    EXPECT_EQ(gm->username, "Morwen");
    EXPECT_TRUE(gm->playerRewarded);
    EXPECT_EQ(gm->pauseTime, 3.5f);
    EXPECT_EQ(gm->player.get(), player);
}

TEST_F(GameManagerTest, RewardPlayerAddsCoinsToThePlayerDataFile) {
    // 7 coins plus 46 make 53. The hair colour shows that the reward changes the stored data and
    // does not replace it with defaults.
    SaveData::PlayerData data;
    data.coins = 7;
    data.hairColorValue = 0.5f;
    ASSERT_TRUE(SaveData::SaveLoadPlayerData::Save(data));
    gm->RewardPlayer(46);
    SaveData::PlayerData after = SaveData::SaveLoadPlayerData::Load();
    EXPECT_EQ(after.coins, 53);
    EXPECT_EQ(after.hairColorValue, 0.5f);
    EXPECT_TRUE(gm->playerRewarded);
}

TEST_F(GameManagerTest, HoldingSWritesAScreenshotEveryFrame) {
    const std::filesystem::path dir = saveDir / "captures";
    std::filesystem::create_directories(dir);
    Settings::set("capture.dir", dir.string());
    InputFrame held;
    held.pressKey(Key::S);
    // Ten held frames give ten files. The two frames without the key and the three during text
    // input add none, so the count below must be 10.
    for (int i = 0; i < 10; ++i) frame(0.02, held);
    frames(2);  // S up: no more
    // An "s" typed into a text field is a letter, not the capture key.
    th::TextInput::start({{0, 0}, {100, 40}, "Ishmael", 7, 16});
    for (int i = 0; i < 3; ++i) frame(0.02, held);
    th::TextInput::stop();
    Settings::reset();
    th::MediaSystem::current()->finishCaptures();  // captures are written off the frame
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    ASSERT_EQ(names.size(), 10u);
    for (const std::string& n : names) {
        EXPECT_EQ(n.rfind("Screenshot_", 0), 0u) << n;
        EXPECT_NE(n.find("_540x960.png"), std::string::npos) << n;
        EXPECT_EQ(n.find(' '), std::string::npos) << n;
    }
}

// Slashes and spaces are dropped, colons become underscores and dots stay: "12/17/2026" turns into
// 12172026 and "3:54 PM" into 3_54PM. The frame number tells captures within the same minute
// apart.
TEST(ScreenshotName, FollowsTheDateTimeFrameAndScreenSize) {
    EXPECT_EQ(screenshotFileName("12/17/2026", "3:54 PM", 1234, 1920, 1080),
              "Screenshot_12172026_3_54PM__1234_1920x1080.png");
    EXPECT_EQ(screenshotFileName("17.12.26", "15:54", 7, 540, 960), "Screenshot_17.12.26_15_54__7_540x960.png");
}

}  // namespace
}  // namespace th::test
