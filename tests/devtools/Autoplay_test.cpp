// The autoplay bot: its skill and target choice, the options, and one real
// level played to its end by the bot in the game program, checked through
// its event log and the files it saved.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DevtoolsTestSupport.h"
#include "TempDir.h"
#include "devtools/Autoplay.h"
#include "devtools/EventLog.h"
#include "level/LevelTestSupport.h"
#include "pirates/NPCBugger.h"
#include "platform/core/CommandLine.h"
#include "platform/core/Template.h"
#include "progress/SaveData.h"
#include "level/Tutorial.h"
#include "ui/AnimatedPanel.h"

namespace th::test {
namespace {

// Each row pairs a text with the optional that parse() must give, so a refused text is expected as
// nullopt. An empty text stands for 0.5 and both ends of the range 0 to 1 are accepted. "0.5x"
// shows that the whole text has to be a number, and "nan" has its own row because common number
// parsers read it without an error.
TEST(AutoplaySkill, ParsesSkillAndScalesThePlay) {
    struct Case {
        const char* value;
        std::optional<float> skill;
    } cases[] = {{"", 0.5f},
                 {"0", 0.0f},
                 {"1", 1.0f},
                 {"0.7", 0.7f},
                 {"1.5", std::nullopt},
                 {"-0.1", std::nullopt},
                 {"abc", std::nullopt},
                 {"0.5x", std::nullopt},
                 {"nan", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(AutoplaySkill::parse(c.value), c.skill) << '"' << c.value << '"';

    // Only the order of three skills is compared, not their figures, so the play can be retuned as
    // long as more skill means a shorter reaction, a smaller aim error and more interest in
    // crates.
    AutoplaySkill low = AutoplaySkill::of(0), mid = AutoplaySkill::of(0.5f), high = AutoplaySkill::of(1);
    EXPECT_GT(low.reactionTime, mid.reactionTime);
    EXPECT_GT(mid.reactionTime, high.reactionTime);
    EXPECT_GT(low.aimError, mid.aimError);
    EXPECT_GT(mid.aimError, high.aimError);
    EXPECT_LT(low.crateInterest, high.crateInterest);
    // of() pulls a number into range where parse() refuses it: 7 becomes 1 here, while the text
    // "1.5" above gives nullopt.
    EXPECT_EQ(AutoplaySkill::of(7).skill, 1) << "clamped";
}

TEST(AutoplayTarget, DangerFirstThenCratesWhenWantedThenTheNearestPirate) {
    // The number after the position is the distance the choice goes by, then comes the crate flag
    // and last the index that tells the entries apart.
    const AutoplaySeen far{{0, 4, 0}, 7, false, 1}, near{{1, 1, 0}, 4, false, 2}, close{{0, -1, 0}, 2, false, 3};
    const AutoplaySeen crate{{2, 2, 0}, 5, true, 4};
    // The indices above start at 1, so 0 can stand for no target. The 2.5 is the danger distance:
    // a pirate at 2 is inside it, those at 4 and 7 are not.
    auto pick = [](std::vector<AutoplaySeen> seen, bool wantCrate) {
        auto t = chooseAutoplayTarget(seen, 2.5f, wantCrate);
        return t ? t->index : 0;
    };
    EXPECT_EQ(pick({far, near, crate}, false), 2);
    // The pirate at 4 is nearer than the crate at 5 but outside 2.5, so a wanted crate still goes
    // first.
    EXPECT_EQ(pick({far, near, crate}, true), 4);
    EXPECT_EQ(pick({far, close, crate}, true), 3) << "a pirate at the treasure beats any crate";
    EXPECT_EQ(pick({crate}, false), 0) << "crates only when wanted";
    EXPECT_EQ(pick({crate}, true), 4);
    EXPECT_EQ(pick({}, true), 0);
}

TEST(AutoplayOptions, CommandLineChecksTheValues) {
    const TempDir dir("tarnhold-autoplay-options-");
    std::string error;
    // "--capture-every" takes two words, which are kept in extra as one text joined by a space.
    // "--headless" comes last to show that the parser steps over exactly those words and goes on.
    auto o = parseCommandLine({"--autoplay=0.25", "--capture-every", "30", (dir / "shots").string(), "--events",
                               (dir / "e.jsonl").string(), "--headless"},
                              error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->extra.at("--autoplay"), "0.25");
    EXPECT_EQ(o->extra.at("--capture-every"), "30 " + (dir / "shots").string());
    EXPECT_TRUE(o->headless) << "the option after the two words is still read";
    EXPECT_TRUE(parseCommandLine({"--autoplay"}, error)) << error;
    auto plan = parseCommandLine({"--autoplay", "--autoplay-towers=LR-R"}, error);
    ASSERT_TRUE(plan) << error;
    // Each character of the plan stands for one tower site, counted from 0. "LR-R" gives 0 for the
    // L at site 0, 1 for the R at site 1 and -1 for the dash at site 2, and a site beyond the text
    // gives the same -1 as a dash.
    EXPECT_EQ(TowerPlan::parse(plan->extra.at("--autoplay-towers"))->choiceFor(1), 1);
    EXPECT_EQ(TowerPlan::parse("LR-R")->choiceFor(0), 0);
    EXPECT_EQ(TowerPlan::parse("LR-R")->choiceFor(2), -1);
    EXPECT_EQ(TowerPlan::parse("LR-R")->choiceFor(9), -1) << "sites past the plan stay empty";

    // Each row breaks one rule: a value out of range or not a number, a count of zero, a missing
    // word, a log file in a folder that does not exist, or a letter the tower plan does not know.
    // A bad value is thus refused while the command line is read, before a game starts.
    const std::vector<std::vector<std::string>> bad = {{"--autoplay=2"},
                                                       {"--autoplay=fast"},
                                                       {"--capture-every", "0", "dir"},
                                                       {"--capture-every", "x", "dir"},
                                                       {"--capture-every", "10"},
                                                       {"--events", (dir / "no/such/folder/e.jsonl").string()},
                                                       {"--events"},
                                                       {"--autoplay-towers"},
                                                       {"--autoplay-towers=RRX"}};
    for (const auto& args : bad) {
        // Emptied for each row, so that a message left by the row before cannot pass for this
        // one's.
        error.clear();
        EXPECT_FALSE(parseCommandLine(args, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

// A tutorial message freezes the level; the bot reads it once its panel
// has settled and closes it with "GOT IT" (not "NO TIPS") by a tap.
class AutoplayTutorialTest : public LevelTest {};

TEST_F(AutoplayTutorialTest, BotClosesATutorialMessageAfterItsReactionTime) {
    setDataSearchPath({std::string(TARNHOLD_TEST_DIR) + "/../data", std::string(TARNHOLD_BIN_DIR) + "/generated"});
    // The cache is emptied once the search path is set, so that the tutorial is read through this
    // path and not taken from an earlier load.
    Template::clearCache();
    std::string error;
    const Template* tpl = Template::load("templates/tutorial/tutorial.json", &error);
    ASSERT_NE(tpl, nullptr) << error;
    Tutorial* tutorial = world().instantiate(tpl, {}, {})->getComponent<Tutorial>();
    ASSERT_NE(tutorial, nullptr);
    GameObject* boat = world().create("Pirate");
    boat->transform().setPosition({0, 1, 0});
    boat->addComponent<NPCBugger>()->npcType = NPCType::Low;  // the first lesson's kind
    boat->getComponent<NPCBugger>()->setEnabled(false);       // stays where it is put

    const AutoplaySkill skill = AutoplaySkill::of(0.5f);
    AutoplayBot bot(skill);
    // 1/32 is exact in binary, so adding it up frame after frame brings no rounding into the times
    // compared below. The limit of 400 frames gives the bot 12.5 s to finish.
    constexpr double kDt = 1.0 / 32;
    float settledAt = -1, closedAt = -1;
    int tapsWhileShown = -1;
    for (int i = 0; i < 400 && closedAt < 0; ++i) {
        InputFrame in;
        // The bot fills the input before the frame runs, so it decides on what the last frame
        // left. The time and the showing flag are read before frame() for the same reason: a tap
        // must be judged by the state the bot saw.
        bot.play(in);
        const float frameStart = Time::realTime();
        const bool showing = tutorial->isShowingMessage();
        // The count is taken when the message first shows, since shots fired earlier are allowed.
        // From then on it is no longer -1, which is how the end of the loop tells a closed message
        // from one that has not come up yet.
        if (showing && tapsWhileShown < 0) tapsWhileShown = player->totalTaps;
        for (const Touch& t : in.touches) {
            if (showing && t.phase == TouchPhase::Began) {
                EXPECT_GE(settledAt, 0) << "a tap before the message has settled";
                // The small slack covers float rounding in the subtraction of two times.
                EXPECT_GE(Time::realTime() - settledAt, skill.reactionTime - 1e-4f) << "a tap before reading it";
            }
        }
        frame(kDt, in);
        // Settled during this frame: seen at rest from the frame's start on.
        if (tutorial->isShowingMessage() && settledAt < 0 && tutorial->panel->isReady() &&
            tutorial->panel->isInView()) {
            settledAt = frameStart;
        }
        if (tapsWhileShown >= 0 && !tutorial->isShowingMessage()) closedAt = Time::realTime();
    }
    ASSERT_GE(settledAt, 0) << "the message came up and settled";
    ASSERT_GE(closedAt, 0) << "the bot closed the message";
    // The bot can act only on whole frames, so three of them, 0.09375 s, are allowed on top of the
    // reaction time.
    EXPECT_LE(closedAt - settledAt, skill.reactionTime + 3 * kDt);
    // The message froze the level, so being back in Playing shows that closing it also lifted the
    // freeze.
    EXPECT_EQ(gm->mode, GameMode::Playing);
    EXPECT_EQ(tutorial->atMessage, 1) << "closed with GOT IT: on to the next lesson";
    EXPECT_TRUE(tutorial->isEnabled) << "not switched off";
    EXPECT_EQ(player->totalTaps, tapsWhileShown) << "the tap on the button fired no cannon";
}

// The game program, run headless with the bot on a real level until the
// level's end screen has settled.
TEST(AutoplayEndToEnd, BotPlaysALevelToItsEndAndTheFilesAgree) {
    const std::filesystem::path program = std::filesystem::path(TARNHOLD_BIN_DIR) / "tarnhold";
    if (!std::filesystem::exists(program)) GTEST_SKIP() << "the game program is not built";
    const TempDir dir("tarnhold-autoplay-e2e-");
    const auto log = dir / "e.jsonl";
    // The fixed time step and the seed take the clock and chance out of the run. 60000 frames of
    // 0.016 s limit it to 960 s of game time. Both output streams go to a file in the temporary
    // folder, and all the files the checks below read are written there too.
    const std::string cmd = program.string() + " --headless --autoplay=0.8 --scene 3 --fixed-dt 0.016 --seed 5" +
                            " --frames 60000 --events " + log.string() + " --save-dir " + (dir / "save").string() +
                            " --capture-every 3000 " + (dir / "shots").string() + " > " + (dir / "out.txt").string() +
                            " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

    auto lines = readJsonLines(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front()["event"], "mode");
    EXPECT_EQ(lines.front()["mode"], "Paused") << "a level opens frozen";
    std::int64_t lastFrame = 0;
    int shots = 0, spawns = 0, sinks = 0, waves = 0;
    const nlohmann::json* end = nullptr;
    for (const auto& j : lines) {
        // Several events may fall in one frame, so the frame number may stay the same from line to
        // line but must not go back.
        EXPECT_GE(j["frame"].get<std::int64_t>(), lastFrame) << j.dump();
        lastFrame = j["frame"].get<std::int64_t>();
        const std::string e = j["event"];
        // A comparison counts as 1 or 0, so each sum is the number of lines with that event.
        shots += e == "shot";
        spawns += e == "spawn";
        sinks += e == "sink";
        waves += e == "wave_start";
        if (e == "game_end") {
            EXPECT_EQ(end, nullptr) << "one end per game";
            // This points into lines, which must not be changed while end is in use. The loop
            // variable is a reference for the same reason: the address of a copy would be dead
            // after the round.
            end = &j;
        }
    }
    ASSERT_NE(end, nullptr) << "the run ended with the game";
    EXPECT_GT(spawns, 0);
    EXPECT_GT(waves, 0);
    // Pirates may still be afloat when the game ends, so fewer may have sunk than came.
    EXPECT_LE(sinks, spawns);
    EXPECT_EQ((*end)["taps"], shots) << "every accepted press is one shot line";
    EXPECT_GE((*end)["taps"].get<int>(), (*end)["hits"].get<int>());
    // The scores are fractional and have been through text, so the sum is compared with a small
    // tolerance.
    EXPECT_NEAR((*end)["final_score"].get<double>(), (*end)["score"].get<double>() + (*end)["bonus"].get<double>(),
                0.01);
    const bool won = (*end)["result"] == "complete";
    if (!won) {
        EXPECT_EQ((*end)["bonus"], 0.0);
    }

    // A picture every 3000 frames, named by its frame.
    const std::int64_t frames = lastFrame;
    // The frame of the last event is taken as the length of the run, and the division drops the
    // rest: with a last event at frame 7400, the pictures of frames 3000 and 6000 are expected,
    // which makes 2.
    int pictures = 0;
    for (std::int64_t f = 3000; f <= frames; f += 3000) {
        char name[32];
        // The number is padded to six digits, as in frame_003000.png. The cast is there because
        // the 64-bit type may be long or long long, and the format needs the latter.
        std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(f));
        pictures += std::filesystem::exists(dir / "shots" / name);
    }
    EXPECT_EQ(pictures, frames / 3000);

    // The files the game saved say the same.
    const std::string oldSaveDir = persistentDataPath();
    // The loads below read from this process's data path, so it is pointed at the folder the game
    // was given as its save directory.
    setPersistentDataPath((dir / "save").string());
    const int finalScore = static_cast<int>((*end)["final_score"].get<double>());
    EXPECT_EQ(SaveData::SaveLoadPlayerData::Load().coins, (*end)["coins"].get<int>());
    if (won) {
        // A win pays one coin for every full 50 points of the final score: 2330 points give 46.
        // The line before holds for a lost game as well, whatever the log says it paid.
        EXPECT_EQ((*end)["coins"], finalScore / 50);
    }
    auto best = SaveData::SaveLoadCorvaneLevelScores::Load();
    // With a final score of 0 no best score needs to have been saved, so the file is not asked
    // for.
    if (finalScore > 0) {
        ASSERT_TRUE(best.loaded && best.corvaneLevelScores);
        // The list counts levels from 0, so level 2 is at index 1.
        EXPECT_EQ(best.corvaneLevelScores->at(1), finalScore) << "level 2's best is this game";
    }
    // The save folder was new for this run, so the table holds this one game and nothing else.
    auto table = SaveData::SaveLoadCorvaneCollectiveScores::Load();
    EXPECT_TRUE(table.loaded && table.corvaneCollectiveScores && table.corvaneCollectiveScores->size() == 1)
        << "every Corvane game enters the collective table";
    // The path is shared by the whole test program, and later tests expect the former one.
    setPersistentDataPath(oldSaveDir);
}

}  // namespace
}  // namespace th::test
