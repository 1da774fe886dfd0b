// The game and the tool as a user runs them, on what users do to files,
// folders and options: each run ends (no hang) with its exit code and a
// clear message, and bytes from files never reach the terminal raw.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/save/NrbfDocument.h"
#include "platform/save/NrbfWriter.h"
#include "platform/save/SaveFile.h"

namespace {

namespace fs = std::filesystem;

// Drives the built game and tool as child processes and judges them by exit code and printed text.
// A test lays out its input files under `dir`, calls run() with the argument text, then searches
// the captured output or looks at what was left on disk. `dir` is the state the helpers share:
// run() makes it the working directory, so names such as D or grid.txt in the arguments mean
// entries inside it. SetUp() has to come first, since it creates that folder and the save folder
// D. Where a program has not been built, its tests are skipped instead of failing.
class ProgramsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = th::test::uniqueTempDir("tarnhold-programs-");
        fs::create_directories(dir / "D");
    }
    void TearDown() override { th::test::removeTempDir(dir); }

    // run() changes directory before it starts the program, so TARNHOLD_BIN_DIR has to be an
    // absolute path; a relative one would be looked up inside the temporary folder.
    static fs::path program(const char* name) { return fs::path(TARNHOLD_BIN_DIR) / name; }

    /// Runs `args` after the program (bounded by `timeout`), its output in `out`; returns the exit code (124: timed out).
    int run(const char* name, const std::string& args, std::string& out) {
        // The log lies beside D, not in it, so a test that lists D sees just what the program left
        // there. The shell empties it at the start of a run, so `out` holds the text of one run
        // only.
        const fs::path log = dir / "out.txt";
        // The line goes through the shell, so `args` may hold several arguments and needs its own
        // quoting: JSON is passed in single quotes. Error output is merged into the log because
        // the tests look for messages without caring which stream carried them.
        const std::string cmd = "cd " + dir.string() + " && timeout 60 " + program(name).string() + " " + args + " > " +
                                log.string() + " 2>&1";
        const int status = std::system(cmd.c_str());
        std::ifstream in(log, std::ios::binary);
        out.assign(std::istreambuf_iterator<char>(in), {});
        // std::system returns a wait status, not an exit code, so it is unpacked here. If the
        // shell did not exit normally the result is -1, which no test expects, so the comparison
        // fails.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // `name` is relative to `dir`, and folders in it must exist already. Binary mode keeps the
    // bytes exactly as given.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }

    fs::path dir;
};

TEST_F(ProgramsTest, TheGameEndsEveryOddRunWithAClearMessage) {
    if (!fs::exists(program("tarnhold"))) GTEST_SKIP() << "the game program is not built";
    // A copy of the data with a mistake in each of five scenes: objects named
    // by a number (one in the menu the intro moves on to), a spawn square
    // wider than floats reach, objects nested 40,000 deep and a defence map
    // of 10^10 cells.
    fs::copy(fs::path(TARNHOLD_TEST_DIR).parent_path() / "data", dir / "data", fs::copy_options::recursive);
    // Swaps the first occurrence of `from` in a scene file, which must match the data's spelling
    // and spacing exactly. The assertion makes a changed data file show up as a failed edit, not
    // as a run that meets no mistake. It leaves only this lambda, so the test goes on, already
    // marked as failed.
    const auto edit = [&](const char* scene, const std::string& from, const std::string& to) {
        const fs::path file = dir / "data/scenes" / scene;
        std::ifstream in(file);
        std::string text(std::istreambuf_iterator<char>(in), {});
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << scene << ": " << from;
        text.replace(at, from.size(), to);
        std::ofstream(file) << text;
    };
    edit("level1.json", "\"name\": \"Sea\"", "\"name\": 5");
    // Scene 0 reaches this mistake by itself: 600 frames of 0.016 s make 9.6 s, in which the intro
    // moves on to the menu. The menu does not load, the intro is still the active scene, and
    // SceneFadeInOut::requestLoad() logs the expected warning and uncovers it, so the run ends
    // with 0.
    edit("menu.json", "\"name\": \"GameApi\"", "\"name\": 5");
    // 3e38 still fits a float, whose largest value is about 3.4e38, so it is the field's own range
    // of 0 to 1000 that has to refuse it.
    edit("level2.json", "\"randomRadius\": 0.6", "\"randomRadius\": 3e38");
    constexpr int kDeep = 40000;
    std::string deep;
    // Opens and closes are balanced, so the text is valid JSON and only its depth is wrong. With
    // kDeep = 2 it would be {"children": [{"children": [{}]}]}.
    for (int i = 0; i < kDeep; ++i) deep += "{\"children\": [";
    deep += "{}";
    for (int i = 0; i < kDeep; ++i) deep += "]}";
    edit("level3.json", "{ \"objects\": [", "{ \"objects\": [" + deep + ",");
    // 100000 x 100000 is the 10^10 cells. Unlike the other scene mistakes started directly, this
    // one is reported and the run still ends with 0.
    edit("tarnhold.json", "\"mapSize\": 128", "\"mapSize\": 100000");
    // The version is right here, so the reader gets as far as the seed, which is text; the next
    // file has the version itself as text.
    write("r.jsonl", "{\"scene\":2,\"seed\":\"x\",\"tarnhold-record\":1}\n{\"dt\":0.016,\"input\":{}}\n");
    write("v.jsonl", "{\"scene\":2,\"seed\":1,\"tarnhold-record\":\"x\"}\n");
    fs::create_directories(dir / "F");
    // Opening a FIFO to read blocks until a writer comes, and none does. A game that opened this
    // save file without looking at its kind would hang until the timeout and return 124.
    ASSERT_EQ(::mkfifo((dir / "F/CorvaneScores3.gd").c_str(), 0644), 0);

    // In these rows 2 means an option was refused, 1 that the run could not be done, and 0 that it
    // went to its end, with a complaint at most. Several numbers sit on type limits: seed
    // 9223372036854775808 is 2^63 and accepted, 18446744073709551616 is 2^64 and one too many for
    // 64 bits, and scene 4294967298 is 2^32 + 2, which would turn into scene 2 if cut to 32 bits.
    // Writes to /dev/full fail as on a full disk. Rows with "--data data" use the edited copy.
    struct Case {
        std::string args;
        int code;
        std::string message;
    } cases[] = {
        {"--headless --data data --scene 2 --frames 10 --save-dir D", 1, "/name: expected a string (in object 5)"},
        {"--headless --data data --scene 0 --frames 600 --fixed-dt 0.016 --save-dir D", 0,
         "the next scene did not load; uncovering scene \"intro\" again"},
        {"--headless --data data --scene 3 --frames 10 --save-dir D", 1,
         "field \"randomRadius\" of NPCSpawnPoint takes 0 to 1000 world units, not 3e+38"},
        {"--headless --data data --scene 4 --frames 10 --save-dir D", 1,
         "scenes/level3.json: not read: its JSON is nested more than 256 deep"},
        {"--headless --data data --scene 8 --frames 10 --save-dir D", 0, "mapSize 100000 must be from 1 to 1024"},
        {"--headless --replay r.jsonl --save-dir D", 1, "\"seed\" must be a whole number"},
        {"--headless --replay v.jsonl --save-dir D", 1,
         "v.jsonl: \"tarnhold-record\" must be the recording version, a whole number (this game reads 1), not \"x\""},
        {"--headless --fixed-dt nan --frames 5 --save-dir D", 2, "--fixed-dt needs seconds above 0"},
        {"--headless --seed 9223372036854775808 --frames 2 --save-dir D", 0, ""},
        {"--headless --seed 18446744073709551616 --save-dir D", 2, "--seed needs a whole number from 0 to"},
        {"--headless --scene 4294967298 --save-dir D", 2, "--scene needs a whole number from 0 to 2147483647"},
        {"--headless --scene 40 --save-dir D", 1, "there is no scene 40; scenes/build.json lists scenes 0 to"},
        {"--headless --autoplay-restart --save-dir D", 2, "--autoplay-restart only works with --autoplay"},
        {"--headless --data nowhere --save-dir D", 1, "--data nowhere: no such folder"},
        {"--headless --set sound.volume=nan --save-dir D", 2, "setting sound.volume must be a number from 0 to 1"},
        {"--headless --set window.width=100000 --set window.height=100000 --save-dir D", 2,
         "setting window.width must be from 16 to 4096"},
        {"--headless --set sound.volum=1 --frames 2 --save-dir D", 0, "unknown setting \"sound.volum\""},
        {"--headless --scene 1 --frames 10 --save-dir F", 0, "not a regular file"},
        {"--headless --scene 1 --frames 5 --record-input /dev/full --save-dir D", 1,
         "cannot write the input recording"},
        {"--headless --scene 2 --frames 600 --fixed-dt 0.016 --events /dev/full --save-dir D", 1,
         "events: cannot write /dev/full"},
    };
    for (const auto& c : cases) {
        // The checks in the loop do not stop the test, so later rows still run after a failure;
        // the trace says which arguments a failure belongs to.
        SCOPED_TRACE(c.args);
        fs::remove_all(dir / "D");  // a fresh save folder for each run
        fs::create_directories(dir / "D");
        std::string out;
        EXPECT_EQ(run("tarnhold", c.args, out), c.code) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

TEST_F(ProgramsTest, TheToolEscapesBytesFromTheFileAndRefusesAFifo) {
    if (!fs::exists(program("tarnhold-tool"))) GTEST_SKIP() << "the tool is not built";
    // A stream whose class name carries a terminal escape and a byte that is not UTF-8.
    th::nrbf::Document doc;
    // ESC ]0; up to the BEL byte is the sequence that sets a terminal's window title, and 0xff
    // occurs nowhere in UTF-8. The dump must fail with 1, hold neither raw byte, and still show
    // the name with those bytes spelled out as \x1b, \x07 and \xff.
    doc.setRoot(&doc.addObject("Evil\x1b]0;owned\x07\xff", "Lib"));
    const auto bytes = th::nrbf::write(doc);
    std::ofstream(dir / "evil.gd", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::string out;
    EXPECT_EQ(run("tarnhold-tool", "save dump evil.gd", out), 1);
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    EXPECT_EQ(out.find('\xff'), std::string::npos) << out;
    EXPECT_NE(out.find("Evil\\x1b]0;owned\\x07\\xff"), std::string::npos) << out;

    ASSERT_EQ(::mkfifo((dir / "D/CorvaneScores3.gd").c_str(), 0644), 0);
    EXPECT_EQ(run("tarnhold-tool", "save dump D/CorvaneScores3.gd", out), 1);
    EXPECT_NE(out.find("not a regular file"), std::string::npos) << out;
}

TEST_F(ProgramsTest, TheToolWritesNoSaveIntoAFolderARunningGameOwns) {
    if (!fs::exists(program("tarnhold-tool"))) GTEST_SKIP() << "the tool is not built";
    // The single quotes are for the shell, which would otherwise strip the double quotes from the
    // JSON. The same arguments are used twice, so the lock is the only thing that differs between
    // the two runs.
    const std::string args =
        "save write CorvaneTutorial D/CorvaneTutorial3.gd '{\"corvaneTutorialMessageAt\": 2, \"corvaneTutorialEnabled\": true}'";
    std::string out;
    {
        th::FolderLock game;  // this process stands in for the running game
        std::string message;
        // The lock is taken by full path while the tool is given D relative to `dir`; both name
        // the same folder. `game` must stay in scope during the first run.
        ASSERT_EQ(game.acquire((dir / "D").string(), message), th::FolderLock::Result::Held) << message;
        EXPECT_EQ(run("tarnhold-tool", args, out), 1);
        EXPECT_NE(out.find("in use by a running copy of the game"), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(dir / "D/CorvaneTutorial3.gd"));
    }
    // The block has ended and `game` with it, so the folder is free and the same write must now
    // succeed.
    EXPECT_EQ(run("tarnhold-tool", args, out), 0) << out;
    EXPECT_TRUE(fs::exists(dir / "D/CorvaneTutorial3.gd"));
}

TEST_F(ProgramsTest, TheToolsWriteLeavesOtherProgramsFilesAndNoLockBehind) {
    if (!fs::exists(program("tarnhold-tool"))) GTEST_SKIP() << "the tool is not built";
    // Both names contain ".tmp" but belong to somebody else, so a write that tidies up temporary
    // files by a loose pattern would delete them.
    write("D/holiday.tmp.jpg", "x");
    write("D/notes.tmp.1.txt", "x");
    std::string out;
    EXPECT_EQ(
        run("tarnhold-tool",
            "save write PlayerData D/PlayerData3.gd '{\"coins\":1,\"skinColorValue\":0.5,\"hairColorValue\":0.5}'",
            out),
        0)
        << out;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "D")) names.push_back(e.path().filename().string());
    // Directory order is unspecified, hence the sort; capitals come before small letters in it.
    // Comparing the whole list also catches a lock or temporary file left behind, which checking
    // for single names would miss.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"PlayerData3.gd", "holiday.tmp.jpg", "notes.tmp.1.txt"}));
}

TEST_F(ProgramsTest, TheToolWritesNoFileTheGameWouldRefuse) {
    if (!fs::exists(program("tarnhold-tool"))) GTEST_SKIP() << "the tool is not built";
    std::string scores = "{\"corvaneLevelScores\": [";
    // 1,100,000 numbers at 4 bytes take 4,400,000 bytes, over the limit of 4,194,304. The JSON
    // itself is only about 2.2 million characters, so the size of the record is what gets refused.
    // That is still too long for a command-line argument, so it is passed as @big.json.
    for (int i = 0; i < 1'100'000; ++i) scores += i ? ",4" : "4";
    write("big.json", scores + "]}");
    std::string out;
    EXPECT_EQ(run("tarnhold-tool", "save write CorvaneLevelScores D/CorvaneScores3.gd @big.json", out), 1);
    // Only the leading digits are matched, because the record's other parts add some bytes to the
    // 4,400,000.
    EXPECT_NE(out.find("cannot write D/CorvaneScores3.gd: the record takes 4400"), std::string::npos) << out;
    EXPECT_NE(out.find("more than the 4194304 a save file may hold"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(dir / "D/CorvaneScores3.gd"));
}

TEST_F(ProgramsTest, TheToolListsComponentTypesAndOneTypesFieldsWithTheirHints) {
    if (!fs::exists(program("tarnhold-tool"))) GTEST_SKIP() << "the tool is not built";
    std::string out;
    EXPECT_EQ(run("tarnhold-tool", "types", out), 0);
    // The line breaks on both sides demand a line of its own, so a longer type name containing
    // this one does not count.
    EXPECT_NE(out.find("\nNPCWaveSpawner\n"), std::string::npos) << out;
    EXPECT_EQ(run("tarnhold-tool", "types NPCWaveSpawner", out), 0);
    EXPECT_NE(out.find("  waveDelay           5.0    at least 0 s\n"), std::string::npos) << out;
    EXPECT_EQ(run("tarnhold-tool", "types NPCBugger", out), 0);
    EXPECT_NE(out.find("ignored keys: DistractedAnims\n"), std::string::npos) << "the base type's old keys" << out;
    // The space after the name keeps a longer field name that starts the same from matching.
    const auto at = out.find("\n  hitWait ");
    ASSERT_NE(at, std::string::npos) << out;
    // Cuts out the one line without its line breaks. With `at` = 100 and the next break at 130, it
    // takes 29 characters from 101, that is 101 to 129.
    const std::string line = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
    // The float nearest 0.001 printed with a double's digits would read 0.00100000004..., so the
    // spaces around the number make sure nothing follows it.
    EXPECT_NE(line.find(" 0.001 "), std::string::npos) << "floats in their shortest form: " << line;
    EXPECT_TRUE(line.ends_with(" at least 0 s")) << line;
    EXPECT_EQ(run("tarnhold-tool", "types Kraken", out), 1);
    EXPECT_NE(out.find("no component type named \"Kraken\""), std::string::npos) << out;
}

}  // namespace

TEST_F(ProgramsTest, HostileFilesAndOptionsGetOneClearMessageAndAFailingExit) {
    if (!fs::exists(program("tarnhold")) || !fs::exists(program("tarnhold-tool")))
        GTEST_SKIP() << "the programs are not built";
    // A treasure far outside the physics world, in a copy of the data.
    fs::copy(fs::path(TARNHOLD_TEST_DIR).parent_path() / "data", dir / "data", fs::copy_options::recursive);
    {
        const fs::path file = dir / "data/scenes/level1.json";
        std::ifstream in(file);
        std::string text(std::istreambuf_iterator<char>(in), {});
        const std::string from = "\"id\": \"treasure\", \"position\": [0, -3.2, 0]";
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, from.size(), "\"id\": \"treasure\", \"position\": [3e38, 3e38, 0]");
        std::ofstream(file) << text;
    }
    // Goes into the copied data folder, so it has to come after the copy.
    write("data/scenes/empty_build.json", "{\"scenes\": []}");
    // The right version number, but as a string: it must be refused for its type, not converted.
    write("v1.jsonl", "{\"scene\":2,\"seed\":1,\"tarnhold-record\":\"1\"}\n");
    // A valid grid, with a "W H" line and then one row of two cells, so that the runs with
    // --queries get past it and fail on the query file.
    write("grid.txt", "2 1\n..\n");
    write("empty.txt", "");
    // A plain file cannot have entries below it, so making the folder blocker/shots has to fail.
    write("blocker", "a file where a folder should be");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    fs::create_directories(dir / "folder");

    // 0x100 is 256 and 4.096e3 is 4096, both within 16 to 4096, so these rows test the way a
    // number is written, not its range. The tool's rows name things that open but are no ordinary
    // file: a FIFO would block, /dev/zero never ends, and a folder has no text to read.
    struct Case {
        const char* name;
        std::string args;
        int code;
        std::string message;
    } cases[] = {
        {"tarnhold", "--headless --data data --scene 2 --frames 10 --save-dir D", 1,
         "a position must lie within 1000000 world units of the origin on each axis (the physics world's bounds), "
         "not [3e+38,3e+38,0]"},
        {"tarnhold", "--headless --replay v1.jsonl --save-dir D", 1,
         "\"tarnhold-record\" must be the recording version, a whole number (this game reads 1), not \"1\""},
        {"tarnhold", "--headless --set scenes.buildList=scenes/legacy_build.json --scene 99 --save-dir D", 1,
         "there is no scene 99; scenes/legacy_build.json lists scenes 0 to"},
        {"tarnhold", "--headless --data data --set scenes.buildList=scenes/empty_build.json --save-dir D", 1,
         "scenes/empty_build.json: its \"scenes\" list is empty"},
        {"tarnhold", "--headless --scene 1 --frames 30 --capture-every 5 blocker/shots --save-dir D", 1,
         "--capture-every: blocker/shots: cannot make the folder"},
        {"tarnhold", "--headless --set window.width=0x100 --save-dir D", 2,
         "setting window.width must be a whole number from 16 to 4096, not \"0x100\""},
        {"tarnhold", "--headless --set window.height=4.096e3 --save-dir D", 2,
         "setting window.height must be a whole number from 16 to 4096, not \"4.096e3\""},
        {"tarnhold-tool", "path fifo 0 0 1 1", 2, "cannot open grid file 'fifo': fifo is not a regular file"},
        {"tarnhold-tool", "path /dev/zero 0 0 1 1", 2,
         "cannot open grid file '/dev/zero': /dev/zero is not a regular file"},
        {"tarnhold-tool", "path folder 0 0 1 1", 2, "cannot open grid file 'folder': folder is not a regular file"},
        {"tarnhold-tool", "path empty.txt 0 0 1 1", 2, "empty.txt: empty file, expected a first line \"W H\""},
        {"tarnhold-tool", "path grid.txt --queries fifo", 2,
         "cannot open query file 'fifo': fifo is not a regular file"},
        {"tarnhold-tool", "path grid.txt --queries /dev/zero", 2,
         "cannot open query file '/dev/zero': /dev/zero is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.args);
        fs::remove_all(dir / "D");
        fs::create_directories(dir / "D");
        std::string out;
        EXPECT_EQ(run(c.name, c.args, out), c.code) << out;
        const auto first = out.find(c.message);
        EXPECT_NE(first, std::string::npos) << out;
        if (first != std::string::npos) {
            // Searching again from one past the first hit finds a repeat, as when two layers of
            // the program both report the same error.
            EXPECT_EQ(out.find(c.message, first + 1), std::string::npos) << "said twice";
        }
    }
}
