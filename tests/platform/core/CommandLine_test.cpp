// The game's command line, and record/replay reproducing a run exactly.
#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "TempDir.h"
#include "platform/core/CommandLine.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Settings.h"
#include "platform/core/TypeRegistry.h"
#include "platform/draw/Screen.h"
#include "platform/input/Input.h"
#include "platform/save/SaveFile.h"

namespace th::test {
namespace {

// Moves at random while the mouse is held, so the state depends on both the
// input and the random sequence.
class Wanderer : public Component {
public:
    // Sums the full length of the random steps, while the position moves by the step times the
    // frame's delta. A step of length 1 in a frame of 0.016 s adds 1 here but moves the object
    // 0.016.
    float travelled = 0;
    void update() override {
        // Leaving before the random draws matters: a frame without the button uses up no random
        // numbers. A replay that lost or added one press would shift the sequence for the frames
        // after it and end in a different place.
        if (!Input::mouseButton(0)) return;
        // Braces evaluate their values from left to right, so x takes the first draw and y the
        // second. A function call with two draws as arguments would leave that order to the
        // compiler.
        Vec3 step{Random::range(-1.0f, 1.0f), Random::range(-1.0f, 1.0f), 0};
        transform().setPosition(transform().position() + step * Time::frameStep());
        travelled += step.length();
    }
};

}  // namespace
}  // namespace th::test

// The namespaces are closed before this macro and opened again after it, so that it expands at
// global scope. The qualified name still reaches the class, since members of an unnamed namespace
// are visible through the one around it.
TH_COMPONENT_NAMED(th::test::Wanderer, "Wanderer", Wanderer) {
    type.field("travelled", &th::test::Wanderer::travelled);
}

namespace th::test {
namespace {

// Restores the run hooks (the game's own among them) when it goes.
struct HooksKept {
    // A full copy, taken when the guard is made and put back by its destructor, so a test that
    // leaves early through ASSERT also restores the hooks. Tests hang lambdas on the hooks that
    // refer to their own locals; a hook left behind would refer to dead variables. Declare the
    // guard after those locals, so that it goes first.
    RunHooks saved = runHooks();
    ~HooksKept() { runHooks() = saved; }
};

TEST(CommandLine, ParsesEngineAndGameOptionsAndRejectsBadOnes) {
    // Being static, the registration runs once per process, even when the test is repeated. It has
    // to come before the parse, which refuses options it does not know.
    static bool reg = registerOption({"--autoplay-test", "[=SKILL]", "test option", false, true});
    (void)reg;
    std::string error;
    // Mixes both ways to give a value: as the next argument, and joined with "=" for the option
    // registered above. The game's own option ends up in extra, as text that is not converted.
    auto o = parseCommandLine({"--scene", "2", "--headless", "--frames", "300", "--fixed-dt", "0.016", "--seed", "7",
                               "--pace", "60", "--set", "sound.volume=0.5", "--autoplay-test=0.7"},
                              error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->scene, 2);
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->frames, 300);
    EXPECT_DOUBLE_EQ(*o->fixedDt, 0.016);
    EXPECT_DOUBLE_EQ(o->paceFps, 60);
    EXPECT_EQ(o->seed, 7u);
    EXPECT_EQ(o->settings, std::vector<std::string>{"sound.volume=0.5"});
    EXPECT_EQ(o->extra.at("--autoplay-test"), "0.7");

    // Each message is a part of the expected error, looked up with find. Several numbers sit just
    // past a limit: 18446744073709551616 is 2^64, one more than a seed can hold, and 4294967298 is
    // 2^32 + 2, which cut to 32 bits would pass as scene 2. "nan" needs a refusal of its own,
    // because comparisons with it are false and a plain range test can let it through.
    struct Bad {
        std::vector<std::string> args;
        const char* message;
    } bad[] = {
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "x"}, "whole number"},
        {{"--fixed-dt", "-1"}, "seconds above 0"},
        {{"--set", "novalue"}, "KEY=VALUE"},
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"--record-input", "a", "--replay", "b"}, "cannot be used together"},
        {{"--fixed-dt", "nan"}, "seconds above 0"},
        {{"--fixed-dt", "inf"}, "seconds above 0"},
        {{"--fixed-dt", "1e999"}, "seconds above 0"},
        {{"--pace", "0"}, "--pace needs frames a second above 0"},
        {{"--pace", "nan"}, "--pace needs frames a second above 0"},
        {{"--seed", "18446744073709551616"}, "--seed needs a whole number from 0 to 18446744073709551615"},
        {{"--seed", "-1"}, "--seed needs a whole number"},
        {{"--scene", "4294967298"}, "--scene needs a whole number from 0 to 2147483647"},
        {{"--frames", "+5"}, "--frames needs a whole number"},
        {{"--set", "sound.volume=nan"}, "setting sound.volume must be a number from 0 to 1, not \"nan\""},
        {{"--set", "sound.volume=2"}, "setting sound.volume must be from 0 to 1"},
        {{"--set", "window.width=100000"}, "setting window.width must be from 16 to 4096"},
        {{"--set", "window.height=inf"}, "setting window.height must be a whole number"},
        {{"--set", "window.fullscreen=maybe"}, "must be true or false"},
        {{"--autoplay-restart"}, "--autoplay-restart only works with --autoplay"},
    };
    for (const auto& b : bad) {
        // Without this, the text of an earlier case could satisfy the search for this one.
        error.clear();
        EXPECT_FALSE(parseCommandLine(b.args, error));
        EXPECT_NE(error.find(b.message), std::string::npos) << error;
    }
    // Seeds keep all 64 bits: large ones are not folded into one.
    auto big = parseCommandLine({"--seed", "9223372036854775808"}, error);
    auto bigger = parseCommandLine({"--seed", "18446744073709551615"}, error);
    ASSERT_TRUE(big && bigger);
    // 2^63 is one more than a signed 64-bit number can hold, and the next seed is 2^64 - 1.
    // Parsing through a signed type that stops at its maximum would turn both into
    // 9223372036854775807.
    EXPECT_EQ(big->seed, 9223372036854775808ull);
    EXPECT_EQ(bigger->seed, 18446744073709551615ull);
    EXPECT_TRUE(parseCommandLine({"--autoplay", "--autoplay-restart"}, error)) << error;
    // The help text joins an option's name and its value hint, so a registered option shows up
    // beside the engine's own.
    EXPECT_NE(usage().find("--autoplay-test[=SKILL]"), std::string::npos);
    EXPECT_NE(usage().find("--replay FILE"), std::string::npos);
}

// Plays one run with made-up presses while recording it, then plays the recording with the presses
// switched off and another seed and scene in the options. The hashes of the world agree if the
// replay takes its seed, scene and input from the file.
TEST(CommandLine, ReplayReproducesARecordedRun) {
    // Declared before the folder, so the save folder runGame sets is put
    // back before the folder goes.
    struct SaveDirKept {
        std::string old = persistentDataPath();
        ~SaveDirKept() { setPersistentDataPath(old); }
    } saveDirKept;
    TempDir dir("tarnhold-replay-");
    std::string recording = (dir / "run.jsonl").string();

    RunOptions o;
    o.headless = true;
    o.frames = 120;
    o.fixedDt = 0.016;
    o.seed = 99;
    o.scene = 2;
    o.dataDir = std::string(TARNHOLD_TEST_DIR) + "/platform/core/data";
    o.saveDir = dir.string();

    std::uint64_t recordedHash = 0, replayedHash = 0;
    HooksKept kept;
    auto& hooks = runHooks();
    // Integer division groups the frames by seven: numbers 0 to 6 give 0 and hold the button, 7 to
    // 13 give 1 and release it, 14 to 20 hold it again. The wanderer therefore both moves and
    // rests during the run.
    hooks.beforeFrame = [](Engine& e, InputFrame& in) {
        // Press on a pattern of frames, so the recording holds real input.
        in.mouseHeld[0] = (e.clock().frameNumber() / 7) % 2 == 0;
    };
    // Overwritten after each frame, so what remains is the state after the last one.
    hooks.afterFrame = [&](Engine& e) { recordedHash = worldStateHash(e); };
    o.recordFile = recording;
    ASSERT_EQ(runGame(o), 0);

    // The presses must now come from the recording. With the hook still in place they would be
    // made afresh, and a replay that ignored its input would pass unnoticed.
    hooks.beforeFrame = nullptr;
    hooks.afterFrame = [&](Engine& e) { replayedHash = worldStateHash(e); };
    RunOptions r = o;
    // The copied options still name the recording as the file to write. Recording and replaying
    // exclude each other on the command line, and here both would point at one file.
    r.recordFile.clear();
    r.replayFile = recording;
    r.seed = 1;  // the recording's seed and scene win
    r.scene = 0;
    ASSERT_EQ(runGame(r), 0);

    // Both hashes start at 0, so if the hooks had not run the comparison below would hold for two
    // untouched zeros.
    EXPECT_NE(recordedHash, 0u);
    EXPECT_EQ(recordedHash, replayedHash);
}

// Runs of the game from a scratch folder: data, saves and files of a test.
class RunTest : public ::testing::Test {
protected:
    // Sets up a short headless run with a fixed delta and its own save folder, and remembers the
    // process-wide state that a run or a test changes: log sink, data search path and save folder.
    // TearDown puts these back.
    void SetUp() override {
        dir = uniqueTempDir("tarnhold-run-");
        std::filesystem::create_directories(dir / "save");
        // The sink captures this fixture, so it must be replaced before the fixture goes. Messages
        // arrive as views and are copied into strings, since the text behind a view may not
        // outlive the call.
        oldSink_ = setLogSink([this](LogLevel, std::string_view m) { logs.emplace_back(m); });
        oldPath_ = dataSearchPath();
        options.headless = true;
        options.frames = 20;
        options.fixedDt = 0.016;
        options.dataDir = std::string(TARNHOLD_TEST_DIR) + "/platform/core/data";
        options.saveDir = (dir / "save").string();
        oldSaveDir_ = persistentDataPath();
    }
    void TearDown() override {
        setLogSink(oldSink_);
        setDataSearchPath(oldPath_);
        // runGame leaves its save folder set: the next test must not write
        // into (or make again) a folder removed here.
        setPersistentDataPath(oldSaveDir_);
        // Settings are shared by the whole process; a window width set by one test would otherwise
        // carry over to the next.
        Settings::reset();
        std::filesystem::remove_all(dir);
    }
    // Replaces a file of the same name and makes its parent folders. The stream is a temporary
    // that closes at the end of its statement, so the text is on file before the path is returned.
    std::string write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories((dir / name).parent_path());
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    // Searches the messages gathered since logs was last cleared, which is why the loops below
    // clear it before each case.
    bool logged(const std::string& part) const {
        return std::any_of(logs.begin(), logs.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    std::filesystem::path dir;
    RunOptions options;
    std::vector<std::string> logs;

private:
    LogSink oldSink_;
    std::vector<std::string> oldPath_;
    std::string oldSaveDir_;
};

TEST_F(RunTest, RunsThatCannotStartSayWhyAndFail) {
    const std::string emptyData = (dir / "empty-data").string();
    write("empty-data/scenes/build.json", R"({"scenes": []})");
    const std::string record = write("r.jsonl", "");
    // Each case spoils one thing in a working set of options and names the message expected. The
    // replay files are written when change is called, not when the table is built. Opening
    // /dev/full succeeds and writing to it fails with "No space left on device", which stands in
    // for a full disk.
    struct Case {
        const char* what;
        std::function<void(RunOptions&)> change;
        std::string message;
    } cases[] = {
        {"a missing data folder", [&](RunOptions& o) { o.dataDir = (dir / "nowhere").string(); },
         "--data " + (dir / "nowhere").string() + ": no such folder"},
        {"an empty build list", [&](RunOptions& o) { o.dataDir = emptyData; },
         "scenes/build.json: its \"scenes\" list is empty"},
        {"a scene past the build list", [](RunOptions& o) { o.scene = 7; },
         "there is no scene 7; scenes/build.json lists scenes 0 to 2"},
        {"a replay whose seed is text",
         [&](RunOptions& o) {
             o.replayFile = write("r1.jsonl", R"({"scene":2,"seed":"x","tarnhold-record":1})"
                                              "\n");
         },
         "\"seed\" must be a whole number from 0 to 18446744073709551615, not \"x\""},
        {"a replay whose version is text",
         [&](RunOptions& o) {
             o.replayFile = write("r2.jsonl", R"({"scene":2,"seed":1,"tarnhold-record":"1"})"
                                              "\n");
         },
         "\"tarnhold-record\" must be the recording version, a whole number (this game reads 1), not \"1\""},
        {"a replay whose scene is negative",
         [&](RunOptions& o) {
             o.replayFile = write("r3.jsonl", R"({"scene":-2,"seed":1,"tarnhold-record":1})"
                                              "\n");
         },
         "\"scene\" must be a build index, not -2"},
        {"a replay whose screen is larger than a window can be",
         [&](RunOptions& o) {
             o.replayFile = write("r5.jsonl", R"({"scene":0,"seed":1,"tarnhold-record":1,"screen":[5000,10]})"
                                              "\n");
         },
         "\"screen\" must be [width, height] in pixels from 16 to 4096, not [5000,10]"},
        {"a replay whose screen is no pair of sizes",
         [&](RunOptions& o) {
             o.replayFile = write("r6.jsonl", R"({"scene":0,"seed":1,"tarnhold-record":1,"screen":[540.5,"960"]})"
                                              "\n");
         },
         "\"screen\" must be [width, height] in pixels from 16 to 4096, not [540.5,\"960\"]"},
        {"a replay frame whose delta is not a number",
         [&](RunOptions& o) {
             o.replayFile = write("r4.jsonl", R"({"scene":0,"seed":1,"tarnhold-record":1})"
                                              "\n"
                                              R"({"dt":"x"})"
                                              "\n");
         },
         "replay: malformed frame 1"},
        {"an input recording on a full disk", [](RunOptions& o) { o.recordFile = "/dev/full"; },
         "cannot write the input recording /dev/full: No space left on device"},
    };
    (void)record;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        logs.clear();
        // A fresh copy for each case, so that one bad option does not decide the outcome of the
        // next.
        RunOptions o = options;
        c.change(o);
        EXPECT_EQ(runGame(o), 1);
        EXPECT_TRUE(logged(c.message)) << (logs.empty() ? "(nothing logged)" : logs.back());
    }
}

TEST_F(RunTest, AReplayPlaysOnTheScreenItsRecordNames) {
    RunOptions o = options;
    o.replayFile = write("screen.jsonl", R"({"tarnhold-record":1,"seed":3,"scene":0,"screen":[300,500]})"
                                         "\n"
                                         R"({"dt":0.016,"input":{}})"
                                         "\n");
    HooksKept kept;
    int width = 0, height = 0;
    // Takes the size while the run is on. Both values stay 0 if no frame is played, which the
    // checks below would show.
    runHooks().afterFrame = [&](Engine&) {
        width = Screen::width();
        height = Screen::height();
    };
    ASSERT_EQ(runGame(o), 0);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 500);
}

TEST_F(RunTest, TheWallClockReachesFramesInWholeStepsAndTheFrameHookSeesWhatEachFrameGets) {
    RunOptions o = options;
    // Without a fixed delta the run takes its time from the wall clock.
    o.fixedDt.reset();
    o.frames = 40;
    HooksKept kept;
    std::vector<double> deltas;
    // Holds the button on even frame numbers. The second hook then finds the same pattern under
    // the same number, which shows that it is called after this one and before the clock moves on.
    runHooks().beforeFrame = [](Engine& e, InputFrame& in) { in.mouseHeld[0] = e.clock().frameNumber() % 2 == 0; };
    runHooks().frameInput = [&](Engine& e, const InputFrame& in, double dt) {
        EXPECT_EQ(in.mouseHeld[0], e.clock().frameNumber() % 2 == 0) << "the input the next frame gets";
        deltas.push_back(dt);
    };
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(runGame(o), 0);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(deltas.size(), 40u);
    double sum = 0;
    for (double dt : deltas) {
        const double steps = dt * static_cast<double>(kRealDeltaStepsPerSecond);
        // The delta must be a whole number of steps, compared without tolerance. The next check
        // divides that number by the rate again and wants the very same double: at a rate of 1000,
        // for example, 17 steps must be exactly 17 / 1000, not a neighbour left by adding up
        // fractions.
        EXPECT_EQ(steps, std::round(steps)) << dt;
        EXPECT_EQ(dt, std::round(steps) / static_cast<double>(kRealDeltaStepsPerSecond)) << "the shortest such number";
        sum += dt;
    }
    // The test's clock starts before runGame and stops after it, so it also covers start-up and
    // shutdown. Deltas that add up to more would hold time that never passed.
    EXPECT_LE(sum, wall) << "no time is made up";
}

TEST_F(RunTest, ASecondCopyOnTheSameSaveFolderIsTurnedAway) {
    // Whatever stands under the old lock file's name, the folder is locked.
    struct Case {
        const char* what;
        void (*plant)(const std::string& path);
    } cases[] = {
        {"nothing", [](const std::string&) {}},
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"a dangling link", [](const std::string& p) { std::filesystem::create_symlink("gone", p); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions o = options;
        // Folders copy-1 to copy-4 keep what one case plants out of the way of the next.
        o.saveDir = options.saveDir + "/copy-" + std::to_string(++n);
        std::filesystem::create_directories(o.saveDir);
        c.plant(o.saveDir + "/" + kLockFileName);
        // Stands for the first copy and must stay alive until runGame has returned. It lives in
        // the loop body, so each case starts with its own lock.
        FolderLock running;  // the first copy
        std::string message;
        ASSERT_EQ(running.acquire(o.saveDir, message), FolderLock::Result::Held);
        logs.clear();
        EXPECT_EQ(runGame(o), 1);
        EXPECT_TRUE(logged("the save folder " + o.saveDir + " is in use by another running copy of the game"));
    }
}

TEST_F(RunTest, SettingsWarnAboutUnknownKeysAndRefuseValuesTheyCannotTake) {
    // One key is misspelt, one value is out of range and one is good. Load still succeeds: it
    // judges keys one by one, so the bad width keeps its default and the volume after it is taken.
    const std::string file =
        write("settings.json", R"({"sound.volum": 0.5, "window.width": 1e9, "sound.volume": 0.25})");
    logs.clear();
    EXPECT_TRUE(Settings::load(file));
    EXPECT_TRUE(logged("unknown setting \"sound.volum\""));
    EXPECT_TRUE(logged("setting window.width must be from 16 to 4096, not 1000000000; keeping \"540\""));
    EXPECT_EQ(Settings::getInt("window.width"), 540);
    EXPECT_FLOAT_EQ(Settings::getFloat("sound.volume"), 0.25f);
    EXPECT_FALSE(Settings::set("sound.volume=nan"));
    EXPECT_FLOAT_EQ(Settings::getFloat("sound.volume"), 0.25f);
    // An unknown key is accepted with a warning, unlike a bad value for a known key, which is
    // refused.
    EXPECT_TRUE(Settings::set("my.own=1"));
    EXPECT_TRUE(logged("--set: unknown setting \"my.own\""));

    // A number no double holds and a cut-off file are not JSON, which the warning says.
    for (const char* text : {R"({"sound.volume": 1e999})", R"({"sound.volume": 0.)"}) {
        SCOPED_TRACE(text);
        logs.clear();
        EXPECT_FALSE(Settings::load(write("bad.json", text)));
        EXPECT_TRUE(logged("bad.json: not valid JSON (")) << (logs.empty() ? "(nothing logged)" : logs.back());
        // A file that fails to parse changes nothing: the volume is still the one loaded from the
        // good file above.
        EXPECT_FLOAT_EQ(Settings::getFloat("sound.volume"), 0.25f);
    }

    // A FIFO in place of the file is refused at once.
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0644), 0);
    // Opening a FIFO for reading normally waits for a writer, and there is none here. The kind of
    // file has to be checked without such a wait, or this test would hang.
    EXPECT_FALSE(Settings::load((dir / "fifo.json").string()));
    EXPECT_TRUE(logged("not a regular file"));
}

TEST_F(RunTest, AWindowSideIsReadOneWayForTheCheckAndTheUse) {
    // Decimal digits only: what the check lets through is what getInt
    // gives; anything else is refused (a warning in the file, an error on
    // the command line) and the side keeps its value.
    struct Case {
        std::string value;  // in --set
        int width;          // 0: refused
    } cases[] = {
        {"0x100", 0}, {"1e3", 0}, {"4.096e3", 0}, {"2e2", 0},   {"256.0", 0},  {" 256", 0},    {"+256", 0},
        {"256 ", 0},  {"", 0},    {"-0", 0},      {"256", 256}, {"0256", 256}, {"4096", 4096}, {"16", 16},
    };
    // Sends one text through set, check and the command line, which must agree; check answers with
    // an empty string when the value is fine. Some refusals are for form, not size: 0x100 and 1e3
    // are 256 and 1000, both within range. "0256" is read as decimal 256, not as octal 174.
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.value + "\"");
        Settings::reset();
        const bool taken = Settings::set("window.width=" + c.value);
        EXPECT_EQ(taken, c.width != 0);
        EXPECT_EQ(Settings::check("window.width", c.value).empty(), c.width != 0);
        EXPECT_EQ(Settings::getInt("window.width"), c.width != 0 ? c.width : kDefaultWindowWidth);
        std::string error;
        EXPECT_EQ(parseCommandLine({"--set", "window.width=" + c.value}, error).has_value(), c.width != 0) << error;
    }
    // In settings.json a JSON number is its value; a string is read as --set reads it.
    struct FileCase {
        const char* text;
        int width;
        const char* warning;
    } files[] = {
        {R"({"window.width": 2e2})", 200, nullptr},
        {R"({"window.width": 300.0})", 300, nullptr},
        {R"({"window.width": "2e2"})", kDefaultWindowWidth, "setting window.width must be a whole number from 16"},
        {R"({"window.width": "0x100"})", kDefaultWindowWidth, "setting window.width must be a whole number"},
        {R"({"window.width": 250.5})", kDefaultWindowWidth, "setting window.width must be a whole number"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.text);
        Settings::reset();
        logs.clear();
        // Load reports success even when it refuses the width, because the file itself is valid
        // JSON. A null warning in the table means that nothing at all may be logged.
        EXPECT_TRUE(Settings::load(write("settings.json", f.text)));
        EXPECT_EQ(Settings::getInt("window.width"), f.width);
        if (f.warning) {
            EXPECT_TRUE(logged(f.warning)) << (logs.empty() ? "(nothing logged)" : logs.back());
        } else {
            EXPECT_TRUE(logs.empty()) << logs.back();
        }
    }
    Settings::reset();
}

TEST_F(RunTest, AHeadlessRunStoppedBySigtermEndsAsAfterAQuitWithItsFilesWhole) {
    HooksKept kept;
    options.frames = 1000;
    options.recordFile = (dir / "run.jsonl").string();
    runHooks().afterFrame = [](Engine& e) {
        // Without a handler set by the run, this signal would end the test process itself. The
        // limit of 1000 frames is far off, so a stop after frame 5 is due to the signal. The exit
        // code follows the shell's custom for signals: 128 + 15 = 143.
        if (e.clock().frameNumber() == 5) std::raise(SIGTERM);  // as `kill` would, between two frames
    };
    EXPECT_EQ(runGame(options), 128 + SIGTERM);
    EXPECT_TRUE(logged("stopped by SIGTERM after 5 frames"));
    std::ifstream in(options.recordFile);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 6u) << "the header and every frame that ran";
    // Starts at 1 to skip the header. The five lines left must each parse as a complete frame, so
    // a line cut off by the stop would be found.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        double dt = 0;
        InputFrame input;
        std::string problem;
        EXPECT_TRUE(readReplayFrame(lines[i], dt, input, problem)) << lines[i] << ": " << problem;
    }
    // The handler is the run's: the one before it is back afterwards.
    struct sigaction now {};
    // With a null new action, sigaction just reports the current handler and changes nothing.
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(RunTest, ReplaysOfHostileRecordsEndAtOnceWithAClearMessage) {
    const std::string header = R"({"scene":0,"seed":1,"tarnhold-record":1})";
    // The nesting cases lie on both sides of the limit of 256. The line's object and the input
    // object make 2 levels, so 254 arrays reach exactly 256: the JSON is read, then refused
    // because the text is a list. Huge deltas are valid and play to the end, as the clock caps
    // what a frame gets from them.
    struct Case {
        const char* what;
        std::string frames;
        int code;
        std::string message;  // "" for a run that plays to the end
    } cases[] = {
        {"input nested 300,000 deep",
         R"({"dt":0.016,"input":{"mouse":)" + std::string(300000, '[') + std::string(300000, ']') + "}}\n", 1,
         "malformed frame 1 in " + (dir / "r.jsonl").string() + " (nested more than 256 deep)"},
        {"input nested 255 deep",
         R"({"dt":0.016,"input":{"text":)" + std::string(254, '[') + std::string(254, ']') + "}}\n", 1,
         "malformed frame 1 in " + (dir / "r.jsonl").string() + " (\"input\" is not a frame's input)"},
        {"a delta of 1e9 s", "{\"dt\":1e9,\"input\":{}}\n{\"dt\":0.016,\"input\":{}}\n", 0, ""},
        {"a delta of 1e300 s", "{\"dt\":1e300,\"input\":{}}\n", 0, ""},
        {"a mouse beyond a float", "{\"dt\":0.016,\"input\":{\"mouse\":[1e300,0]}}\n", 1,
         "malformed frame 1 in " + (dir / "r.jsonl").string() + " (\"input\" is not a frame's input)"},
        {"a button set of 1e300", "{\"dt\":0.016,\"input\":{\"held\":1e300}}\n", 1,
         "(\"input\" is not a frame's input)"},
        {"a delta that is not a number", "{\"dt\":\"x\"}\n", 1, "(\"dt\" must be seconds, 0 or more)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        logs.clear();
        RunOptions o = options;
        // All cases reuse one file name, which write empties first; the expected messages can
        // therefore name the path in advance.
        o.replayFile = write("r.jsonl", header + "\n" + c.frames);
        EXPECT_EQ(runGame(o), c.code);
        if (!c.message.empty()) {
            EXPECT_TRUE(logged(c.message)) << (logs.empty() ? "(nothing logged)" : logs.back());
        }
    }

    // A line past the 1 MiB cap is refused after 1 MiB, not read whole: an
    // 8 GB file of zeros (sparse, so it costs no disk).
    logs.clear();
    RunOptions o = options;
    o.replayFile = write("big.jsonl", header + "\n");
    // Growing the file fills it with zeros and no line break, so everything after the header is a
    // single line of nearly 8 GiB. The shift is done in uintmax_t because 8 << 30 does not fit an
    // int.
    std::filesystem::resize_file(o.replayFile, std::uintmax_t{8} << 30);
    EXPECT_EQ(runGame(o), 1);
    EXPECT_TRUE(logged("malformed frame 1 in " + o.replayFile + " (longer than 1048576 bytes)"))
        << (logs.empty() ? "(nothing logged)" : logs.back());
    // Here the zeros start at the first byte, so it is the header that is too long, and the
    // message says so instead of naming a frame.
    o.replayFile = write("big-header.jsonl", "");
    std::filesystem::resize_file(o.replayFile, std::uintmax_t{8} << 30);
    EXPECT_EQ(runGame(o), 1);
    EXPECT_TRUE(logged("is not a Tarnhold input recording (its first line is longer than 1048576 bytes)"));
}

TEST_F(RunTest, AReplayIsCapturedEveryNFramesLikeAPlayedRun) {
    HooksKept kept;
    options.recordFile = (dir / "run.jsonl").string();
    ASSERT_EQ(runGame(options), 0);
    std::string error;
    // No frame count is given, so the replay ends with the 20 recorded frames. The option takes
    // two values, the interval and the folder for the pictures.
    auto replay = parseCommandLine({"--headless", "--replay", options.recordFile, "--capture-every", "5",
                                    (dir / "shots").string(), "--save-dir", options.saveDir, "--data", options.dataDir},
                                   error);
    ASSERT_TRUE(replay) << error;
    ASSERT_EQ(runGame(*replay), 0);
    std::vector<std::string> shots;
    for (const auto& e : std::filesystem::directory_iterator(dir / "shots"))
        shots.push_back(e.path().filename().string());
    // A directory is listed in no particular order. The numbers are padded with zeros, so sorting
    // by name also sorts by frame: 5, 10, 15 and 20, with the last frame included and no picture
    // for frame 0.
    std::sort(shots.begin(), shots.end());
    EXPECT_EQ(shots, (std::vector<std::string>{"frame_000005.png", "frame_000010.png", "frame_000015.png",
                                               "frame_000020.png"}));
}

}  // namespace
}  // namespace th::test
