// A level's input record, taken from a real session of the game program's
// run loop: the session first wanders through the menu, open waters and the
// defence map (the bot playing, keys and presses of its own), then plays
// level 1; the record posted with that game, replayed by a fresh run, must
// end in the same tally.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <optional>

#include "TempDir.h"
#include "game/GameRecord.h"
#include "level/GameManager.h"
#include "platform/core/CommandLine.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Settings.h"
#include "platform/core/World.h"
#include "platform/draw/Screen.h"
#include "platform/input/Input.h"
#include "progress/GameApi.h"
#include "progress/SaveData.h"

namespace th::test {
namespace {

struct HooksKept {
    RunHooks saved = runHooks();
    ~HooksKept() { runHooks() = saved; }
};

// The tally of a posted game and its record field.
struct Posted {
    std::string level, score, wave, taps, hits, finalScore, record;
};

std::optional<Posted> lastPostedGame() {
    GameApi* api = GameApi::instance();
    if (!api || api->outbox().empty()) return std::nullopt;
    Posted p;
    for (const auto& [name, value] : api->outbox().games().back().fields) {
        if (name == "level") p.level = value;
        if (name == "score") p.score = value;
        if (name == "wave") p.wave = value;
        if (name == "taps") p.taps = value;
        if (name == "hits") p.hits = value;
        if (name == "final_score") p.finalScore = value;
        if (name == "record") p.record = value;
    }
    return p;
}

RunOptions headlessRun(const std::filesystem::path& saveDir) {
    RunOptions o;
    o.headless = true;
    o.fixedDt = 1.0 / 60;
    o.saveDir = saveDir.string();
    // Nothing answers here: every game stays in the outbox, where the test reads it.
    o.settings = {"service.baseUrl=http://127.0.0.1:9"};
    return o;
}

class LevelRecordSession : public ::testing::Test {
protected:
    void TearDown() override {
        setPersistentDataPath(oldSaveDir);
        Settings::reset();
    }
    const std::string oldSaveDir = persistentDataPath();
    TempDir dir{"tarnhold-level-record-"};
};

TEST_F(LevelRecordSession, ALevelPlayedAfterOtherScenesReplaysFromAFreshStartToTheSameTally) {
    HooksKept kept;
    RunOptions session = headlessRun(dir / "session");
    session.scene = 1;
    session.seed = 11;
    session.extra["--autoplay"] = "0.7";
    session.extra["--autoplay-restart"] = "";
    // The player has seen the first lesson; a fresh run has not.
    setPersistentDataPath(session.saveDir);
    SaveData::CorvaneTutorial tutorial;
    tutorial.corvaneTutorialEnabled = true;
    tutorial.corvaneTutorialMessageAt = 1;
    SaveData::SaveLoadCorvaneTutorial::Save(tutorial);

    // Scenes by frame: the menu, open waters with the bot, the defence map,
    // then level 1 until its game is posted.
    std::int64_t frame = 0;
    auto before = runHooks().beforeFrame;
    runHooks().beforeFrame = [&](Engine& e, InputFrame& in) {
        if (before) before(e, in);
        // Presses and a cheat code's first letters in the menu, a held
        // press at the moment open waters ends.
        if (frame < 200 && frame % 37 == 0) in.pressKey(keyForChar("blurg"[(frame / 37) % 5]));
        if (frame < 200) in.text = frame % 37 == 0 ? std::string(1, "blurg"[(frame / 37) % 5]) : "";
        if (frame > 2950 && frame < 3010) in.mouseHeld[0] = true;
    };
    std::optional<Posted> level1;
    {
        GameRun run(session);
        ASSERT_TRUE(run.start());
        for (; frame < 60000 && !level1; ++frame) {
            if (frame == 200) GameManager::instance()->NewGame(7);
            if (frame == 3000) GameManager::instance()->NewGame(8);
            if (frame == 3900) GameManager::instance()->NewGame(2);
            ASSERT_TRUE(run.step()) << "frame " << frame;
            if (frame > 3900) {
                if (auto p = lastPostedGame(); p && p->level == "2") level1 = p;
            }
        }
    }
    ASSERT_TRUE(level1) << "level 1 was posted";
    ASSERT_FALSE(level1->record.empty()) << "with its record";
    std::string gz, text;
    ASSERT_TRUE(game::base64Decode(level1->record, gz));
    ASSERT_TRUE(game::gunzip(gz, text, 64u << 20));
    const auto header = nlohmann::json::parse(text.substr(0, text.find('\n')));
    EXPECT_EQ(header["scene"], 2);
    EXPECT_EQ(header["tutorial"], nlohmann::json({{"on", true}, {"at", 1}})) << "the progress the session saved";
    EXPECT_NE(header["seed"], 11u) << "a later level starts with a seed of its own";
    const auto recordFile = dir / "level1.jsonl";
    std::ofstream(recordFile) << text;

    runHooks() = kept.saved;
    RunOptions replay = headlessRun(dir / "replay");
    replay.fixedDt.reset();
    replay.replayFile = recordFile.string();
    GameRun again(replay);
    ASSERT_TRUE(again.start());
    while (again.step()) {}
    EXPECT_EQ(again.exitCode(), 0);
    const std::optional<Posted> replayed = lastPostedGame();
    std::printf("posted %s/%s/%s/%s, replayed %s/%s/%s/%s, record %zu bytes\n", level1->score.c_str(),
                level1->wave.c_str(), level1->taps.c_str(), level1->hits.c_str(),
                replayed ? replayed->score.c_str() : "-", replayed ? replayed->wave.c_str() : "-",
                replayed ? replayed->taps.c_str() : "-", replayed ? replayed->hits.c_str() : "-", gz.size());
    ASSERT_TRUE(replayed) << "the replay posted its game";
    EXPECT_EQ(replayed->level, "2");
    EXPECT_EQ(replayed->score, level1->score);
    EXPECT_EQ(replayed->wave, level1->wave);
    EXPECT_EQ(replayed->taps, level1->taps);
    EXPECT_EQ(replayed->hits, level1->hits);
    EXPECT_EQ(replayed->finalScore, level1->finalScore);
    EXPECT_EQ(replayed->record, level1->record) << "the replay recorded the same frames";
}

}  // namespace
}  // namespace th::test

namespace th::test {
namespace {

// What makes a level's record useless: a cheat (the game still goes, without
// it), a screen that changes size while the level is played.
TEST_F(LevelRecordSession, ACheatOrAScreenOfAnotherSizeDropsTheRecord) {
    struct Case {
        const char* name;
        std::function<void(std::int64_t, InputFrame&)> input;
        std::function<void(std::int64_t)> between;
        const char* why;
    };
    const std::string code = "blurgo";
    const std::vector<Case> cases{
        {"cheat",
         [&](std::int64_t f, InputFrame& in) {
             if (f < 30 || f >= 30 + static_cast<std::int64_t>(code.size())) return;
             const char c = code[static_cast<std::size_t>(f - 30)];
             in.pressKey(keyForChar(c));
             in.text = std::string(1, c);
         },
         nullptr, "a cheat was used"},
        {"screen", nullptr,
         [](std::int64_t f) {
             if (f == 30) Screen::setResolution(600, 960, false);
         },
         "the screen changed size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HooksKept kept;
        std::vector<std::string> logs;
        const LogSink oldSink = setLogSink([&](LogLevel, std::string_view m) { logs.emplace_back(m); });
        RunOptions o = headlessRun(dir / c.name);
        o.scene = 2;
        std::int64_t frame = 0;
        runHooks().beforeFrame = [&](Engine&, InputFrame& in) {
            if (c.input) c.input(frame, in);
        };
        {
            GameRun run(o);
            ASSERT_TRUE(run.start());
            for (; frame < 60; ++frame) {
                if (c.between) c.between(frame);
                ASSERT_TRUE(run.step());
            }
            if (c.between) {
                EXPECT_TRUE(game::levelRecord().dropped());
            } else {
                const std::optional<Posted> posted = lastPostedGame();
                ASSERT_TRUE(posted) << "the cheat ended the game, which goes out";
                EXPECT_TRUE(posted->record.empty()) << "without its record";
            }
        }
        setLogSink(oldSink);
        EXPECT_NE(std::find(logs.begin(), logs.end(),
                            std::string("game record: dropped (") + c.why + "); the game goes out without it"),
                  logs.end());
    }
}

}  // namespace
}  // namespace th::test

namespace th::test {
namespace {

// A record played on a phone with a notch: the replay lays the HUD out in
// the same safe area, and records the same header.
TEST_F(LevelRecordSession, AReplayPlaysInTheSafeAreaItsRecordNames) {
    HooksKept kept;
    const auto file = dir / "notch.jsonl";
    std::ofstream(file) << R"({"tarnhold-record":1,"seed":3,"scene":2,"screen":[600,1000],"insets":[0,44.5,0,21],)"
                        << R"("tutorial":{"on":false,"at":2}})"
                        << "\n"
                        << R"({"dt":0.016,"input":{}})"
                        << "\n"
                        << R"({"dt":0.016,"input":{}})"
                        << "\n";
    RunOptions o = headlessRun(dir / "notch");
    o.fixedDt.reset();
    o.replayFile = file.string();
    SafeInsets seen;
    nlohmann::json header;
    runHooks().afterFrame = [&](Engine&) { seen = Screen::safeInsets(); };
    GameRun run(o);
    ASSERT_TRUE(run.start());
    while (run.step()) {}
    EXPECT_EQ(seen, (SafeInsets{0, 44.5f, 0, 21}));
    const game::GameRecord& record = game::levelRecord();
    ASSERT_TRUE(record.recording());
    EXPECT_EQ(record.start().safeInsets, (std::array<float, 4>{0, 44.5f, 0, 21}));
    EXPECT_EQ(record.start().screenWidth, 600);
    EXPECT_FALSE(record.start().tutorialEnabled);
    EXPECT_EQ(record.start().tutorialAt, 2);
}

}  // namespace
}  // namespace th::test

namespace th::test {
namespace {

// The seed a run gives the level it loads after its first: a seeded run
// repeats it, a player's unseeded run draws a fresh one every time.
TEST_F(LevelRecordSession, ALaterLevelsSeedRepeatsInASeededRunAndIsFreshInAnUnseededOne) {
    int run = 0;
    auto secondLevelSeed = [&](std::uint64_t seed) -> std::uint64_t {
        RunOptions o = headlessRun(dir / ("seeds" + std::to_string(++run)));
        o.scene = 2;
        o.seed = seed;
        GameRun game(o);
        EXPECT_TRUE(game.start());
        const int firstScene = world().activeScene().handle;
        GameManager::instance()->NewGame(2);
        for (int f = 0; f < 600 && world().activeScene().handle == firstScene; ++f) EXPECT_TRUE(game.step());
        EXPECT_NE(world().activeScene().handle, firstScene) << "level 1 was loaded again";
        return game::levelRecord().start().seed;
    };
    const std::uint64_t seeded = secondLevelSeed(5);
    EXPECT_EQ(secondLevelSeed(5), seeded);
    EXPECT_NE(seeded, 5u);
    const std::uint64_t fresh = secondLevelSeed(0);
    EXPECT_NE(secondLevelSeed(0), fresh);
    EXPECT_NE(fresh, seeded);
}

}  // namespace
}  // namespace th::test
