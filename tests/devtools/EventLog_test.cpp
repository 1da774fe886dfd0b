// The event log: the shape of its lines, the watcher's events during play,
// and a write it could not make reported instead of lines lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DevtoolsTestSupport.h"
#include "TempDir.h"
#include "devtools/EventLog.h"
#include "level/MusicPlayer.h"
#include "level/LevelTestSupport.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace th::test {
namespace {

TEST(EventLog, AFullDiskClosesTheLogAndFailsTheRun) {
    std::vector<std::string> logs;
    // This test has no fixture to collect messages, so it puts in its own sink. The sink holds a
    // reference to the local list, which is why the old one has to be back before the list goes
    // out of scope.
    auto old = th::setLogSink([&](th::LogLevel, std::string_view m) { logs.emplace_back(m); });
    th::Engine engine;
    ASSERT_TRUE(EventLog::open("/dev/full"));  // opens, but every write fails
    // The failure must show right after this call, so a line has to reach the file at once instead
    // of waiting in a buffer. The failed line is not counted as written.
    EventLog::write("mode", {{"mode", "Playing"}});
    EXPECT_TRUE(EventLog::failed());
    EXPECT_FALSE(EventLog::isOpen());
    EXPECT_EQ(EventLog::linesWritten(), 0);
    EXPECT_TRUE(engine.quitRequested());
    EXPECT_EQ(engine.exitCode(), 1);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("events: cannot write /dev/full: No space left on device"), std::string::npos) << logs[0];
    EventLog::write("mode");  // nothing more once closed
    EXPECT_EQ(logs.size(), 1u);
    th::setLogSink(old);
}

class EventLogTest : public LevelTest {
protected:
    // The level is set up before the log opens, and TearDown goes the other way round: the log is
    // closed before its folder is removed, and the level goes last.
    void SetUp() override {
        LevelTest::SetUp();
        dir = uniqueTempDir("tarnhold-events-");
        ASSERT_TRUE(EventLog::open((dir / "e.jsonl").string()));
    }
    void TearDown() override {
        EventLog::close();
        removeTempDir(dir);
        LevelTest::TearDown();
    }
    // Reads the whole file again on each call while the log is still open, so the counts run from
    // the start of the test, not from the last call.
    std::vector<nlohmann::json> events(const std::string& name) {
        std::vector<nlohmann::json> out;
        for (auto& j : readJsonLines(dir / "e.jsonl")) {
            if (j["event"] == name) out.push_back(j);
        }
        return out;
    }
    std::filesystem::path dir;
};

TEST_F(EventLogTest, LinesCarryFrameTimeAndEventFirst) {
    frame(0.02);
    EventLog::write("custom", {{"b", 1}, {"a", "x"}});
    std::ifstream in(dir / "e.jsonl");
    std::string last, line;
    while (std::getline(in, line)) last = line;
    // The order of the fields is checked in the raw text, because the parsed object sorts its keys
    // and would put "a" before "b" whatever the line said.
    EXPECT_EQ(last.rfind("{\"frame\":", 0), 0u) << last;
    auto j = nlohmann::json::parse(last);
    EXPECT_EQ(j["event"], "custom");
    EXPECT_EQ(j["frame"], Time::frameNumber());
    EXPECT_LT(last.find("\"b\""), last.find("\"a\"")) << "fields keep the caller's order";
}

TEST_F(EventLogTest, WatcherWritesModeChangesShotsUpgradesAndMusic) {
    frame(0.02);
    gm->SetMode(GameMode::Paused);
    // A frame follows each change of mode, so that the watcher gets to see every mode before the
    // next replaces it.
    frame(0.02);
    gm->SetMode(GameMode::Playing);
    frame(0.02);
    tap(kRight);
    tap(kLeft);
    player->UpgradeCannon();
    frame(0.02);
    // Moving the start back by 100 s of level time makes the upgrade expire without playing that
    // long.
    player->gunUpgradeStartTime = Time::levelTime() - 100;  // the upgrade runs out
    frame(0.02);

    auto modes = events("mode");
    ASSERT_GE(modes.size(), 3u);
    // The start of the level may have written mode lines of its own, so the last two are counted
    // from the end.
    EXPECT_EQ(modes[modes.size() - 2]["mode"], "Paused");
    EXPECT_EQ(modes.back()["mode"], "Playing");
    EXPECT_EQ(modes.back()["from"], "Paused");
    auto shots = events("shot");
    ASSERT_EQ(shots.size(), 2u) << "one line per accepted press";
    EXPECT_EQ(shots[0]["side"], "Right");
    EXPECT_EQ(shots[1]["side"], "Left");
    ASSERT_EQ(events("upgrade").size(), 1u);
    EXPECT_EQ(events("upgrade")[0]["gun"], "FastCannon");
    EXPECT_EQ(events("downgrade").size(), 1u);

    player->score = 410;
    // The player totals the game before the mode changes, so the end event can carry the final
    // figures. A loss keeps its 410 points as the final score but pays no coins.
    player->GameEnd(false);
    gm->SetMode(GameMode::GameOver);
    frame(0.02);
    auto end = events("game_end");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0]["result"], "over");
    EXPECT_EQ(end[0]["final_score"], 410.0);
    EXPECT_EQ(end[0]["coins"], 0);
    EXPECT_EQ(end[0]["taps"], 2);

    // The music's track: once when first seen, then at every change.
    MusicPlayer* music = world().create("Music")->addComponent<MusicPlayer>();
    frame(0.02);
    music->currentIntensity = 2;
    frame(0.02);
    // Nothing changes in this second frame. A watcher that wrote the track every frame would leave
    // a third line.
    frame(0.02);
    auto tracks = events("music");
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0]["track"], 0);
    EXPECT_EQ(tracks[1]["track"], 2);
}

}  // namespace
}  // namespace th::test
