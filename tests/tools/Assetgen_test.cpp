// The asset generator: checks what the build generated (manifests, levels,
// loops), runs the program once more to see it write the same bytes, and tests
// the review code of `tarnhold-tool assets` on good and damaged folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "TempDir.h"
#include "assetgen/AssetFormat.h"
#include "assetgen/AssetReview.h"
#include "platform/draw/ImageCodec.h"
#include "platform/sound/AudioClip.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Suffixes of the animation state names: "Idle" + "West" gives "IdleWest". A boat needs its states
// for all eight.
const char* const kDirections[] = {"West", "SouthWest", "South", "SouthEast",
                                   "East", "NorthEast", "North", "NorthWest"};
// The path segment after "Avatar/" in a sprite name, as in "Avatar/Hair/default/0".
const char* const kPartTypes[] = {"Head",  "Hat",   "Hair", "Ears", "Eyes",  "Nose",
                                  "Mouth", "Beard", "Body", "Top",  "Pants", "Shoes"};

// Sizes the string from the file and fills it in one read; binary mode keeps the bytes unchanged
// for exact comparison. A missing file makes file_size throw, which fails the calling test.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string bytes(fs::file_size(p), '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
}

json readJson(const fs::path& p) { return json::parse(slurp(p)); }

// Every regular file below `root`, as paths relative to it.
std::set<std::string> filesUnder(const fs::path& root) {
    // A set is sorted, so two folders compare equal whatever order the iterator visits them in,
    // and generic_string gives the forward slashes that the manifests use.
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out.insert(fs::relative(e.path(), root).generic_string());
    return out;
}

// Nothing deletes this folder by itself; each test removes it as its last use ends.
fs::path freshTempDir(const std::string& name) { return th::test::uniqueTempDir("tarnhold_assetgen_" + name + "_"); }

// The quotes keep a path with spaces in one piece. Standard output is dropped while error output
// still reaches the test log. The result is the raw status from std::system, where 0 means the
// program ran and succeeded.
int runGenerator(const fs::path& out) {
    const std::string cmd = std::string("\"") + TARNHOLD_ASSETGEN_EXE + "\" \"" + out.string() + "\" > /dev/null";
    return std::system(cmd.c_str());
}

// The folders the generator owns inside the generated folder.
const char* const kOwnFolders[] = {"sprites", "animations", "sounds", "music"};

// Reads the build's own generated folder: that is what the game loads.
class AssetgenOutput : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so an unbuilt folder gives this
    // one message instead of a series of read errors.
    void SetUp() override {
        ASSERT_TRUE(fs::exists(first_ / "sprites" / "manifest.json"))
            << first_ << " has no generated assets; build the target generated_assets";
    }

    // Parses the manifest again on each call and returns a copy of the array, because the parsed
    // document is a temporary. A range-for over the result keeps that copy alive until the loop
    // ends.
    static json sprites() { return readJson(first_ / "sprites" / "manifest.json")["sprites"]; }
    static json sounds() { return readJson(first_ / "sounds" / "manifest.json")["sounds"]; }
    // ASSERT_ macros need a function that returns void, so a failed read is recorded with EXPECT_
    // and the caller goes on with whatever the clip then holds.
    static assetgen::WavClip clip(const std::string& file) {
        assetgen::WavClip c;
        std::string error;
        EXPECT_TRUE(assetgen::readClip(first_ / file, c, error)) << error;
        return c;
    }

    static inline const fs::path first_ = TARNHOLD_GEN_DIR;
};

TEST_F(AssetgenOutput, AnotherRunWritesTheSameBytes) {
    const fs::path second = freshTempDir("again");
    ASSERT_EQ(runGenerator(second), 0) << "tarnhold-assetgen failed";
    for (const char* folder : kOwnFolders) {
        const auto files = filesUnder(first_ / folder);
        // Comparing the lists first shows a missing or extra file by name, and means that the loop
        // below opens files that exist in both folders.
        ASSERT_EQ(files, filesUnder(second / folder)) << folder;
        // The contents are compared with == inside EXPECT_TRUE, since EXPECT_EQ would print both
        // binary files into the log on a difference.
        for (const auto& f : files)
            EXPECT_TRUE(slurp(first_ / folder / f) == slurp(second / folder / f)) << folder << "/" << f << " differs";
    }
    fs::remove_all(second);
}

TEST_F(AssetgenOutput, SpriteManifestListsEveryPngAndNothingElse) {
    // `names` catches a name used twice; `listed` collects the file paths for the comparison with
    // the disk at the end.
    std::set<std::string> listed, names;
    for (const auto& s : sprites()) {
        const std::string name = s["name"], file = s["file"];
        EXPECT_TRUE(names.insert(name).second) << "duplicate sprite " << name;
        EXPECT_EQ(file, assetgen::spriteFileFor(name));
        listed.insert(file);
        // The pivot is a fraction of the picture's size, measured from its bottom left corner, so
        // both parts lie between 0 and 1.
        const double px = s["pivot"][0], py = s["pivot"][1];
        EXPECT_TRUE(px >= 0 && px <= 1 && py >= 0 && py <= 1) << name;
        EXPECT_GT(double(s["pixelsPerUnit"]), 0) << name;
        assetgen::PngInfo info;
        std::string error;
        ASSERT_TRUE(assetgen::readPngInfo(first_ / file, info, error)) << error;
        // Colour type 6 is PNG's truecolour with alpha, and the bit depth counts one channel. A
        // time stamp would differ from run to run and break the byte-for-byte comparison of two
        // runs.
        EXPECT_EQ(info.colorType, 6) << file << " is not RGBA";
        EXPECT_EQ(info.bitDepth, 8) << file;
        EXPECT_FALSE(info.hasTime) << file << " carries a time stamp";
    }
    std::set<std::string> onDisk;
    for (const auto& f : filesUnder(first_ / "sprites"))
        if (f != "manifest.json") onDisk.insert("sprites/" + f);
    // Equality works both ways: it fails for a listed file that is not on disk and for a stray
    // file that the manifest does not name. The manifest itself is left out above, as it does not
    // list itself.
    EXPECT_EQ(listed, onDisk);
}

TEST_F(AssetgenOutput, AnimationsUseListedSpritesAndTheGamesStateNames) {
    std::set<std::string> names;
    for (const auto& s : sprites()) names.insert(s["name"].get<std::string>());
    std::map<std::string, json> anims;
    for (const auto& f : filesUnder(first_ / "animations")) {
        const json a = readJson(first_ / "animations" / f);
        // The file name must be the animation's own name plus ".json", so one can be found from
        // the other.
        EXPECT_EQ(a["name"].get<std::string>() + ".json", f);
        for (const auto& st : a["states"]) {
            EXPECT_FALSE(st["frames"].empty()) << f << " " << st["name"];
            for (const auto& fr : st["frames"]) EXPECT_TRUE(names.count(fr.get<std::string>())) << f << ": " << fr;
        }
        anims[a["name"]] = a;
    }
    // Three boats with eight directions and four states each make 96 states that must exist. The
    // count() checks come before the lookups because operator[] on a map would quietly add an
    // empty entry for a missing name.
    for (const char* boat : {"Pawn", "Master1", "Master2"}) {
        ASSERT_TRUE(anims.count(boat)) << boat;
        std::map<std::string, json> states;
        for (const auto& st : anims[boat]["states"]) states[st["name"]] = st;
        for (const char* dir : kDirections) {
            const std::string d = dir;
            ASSERT_TRUE(states.count("Idle" + d) && states.count("Move" + d) && states.count("Stagger" + d) &&
                        states.count("Die" + d))
                << boat << " " << d;
            EXPECT_TRUE(states["Idle" + d]["loop"].get<bool>());
            EXPECT_TRUE(states["Move" + d]["loop"].get<bool>());
            EXPECT_FALSE(states["Stagger" + d]["loop"].get<bool>());
            // A stagger plays once and then goes back to idling in the same direction:
            // "StaggerWest" leads to "IdleWest".
            EXPECT_EQ(states["Stagger" + d]["next"], "Idle" + d);
            EXPECT_FALSE(states["Die" + d]["loop"].get<bool>());
            EXPECT_FALSE(states["Die" + d].contains("next")) << "Die must hold its last frame";
        }
    }
    ASSERT_TRUE(anims.count("Treasure"));
    // The reference points into `anims`, which outlives it. The state is taken by position, so
    // "Treasure1" has to stay the first one in the file.
    const json& chest = anims["Treasure"]["states"][0];
    EXPECT_EQ(chest["name"], "Treasure1");
    EXPECT_FALSE(chest["loop"].get<bool>());
    EXPECT_GE(chest["frames"].size(), 4u);
}

// Animation frames are drawn on roomy canvases and stored cut to what they
// show: each picture still lies on its canvas at a whole-pixel offset (so
// every texel lands where it did), with the canvas's centre at its pivot,
// and keeps a transparent edge where it was cut.
TEST_F(AssetgenOutput, TrimmedFramesKeepTheirPlaceOnTheCanvasAndATransparentEdge) {
    struct Group {
        std::string prefix;
        int canvasW, canvasH;
    };
    // The canvas sizes are not in the manifest, so they are repeated here and must change together
    // with the sizes the generator draws on.
    const Group groups[] = {
        {"Pirates/Pawn/", 128, 128}, {"Pirates/Master1/", 160, 160}, {"Pirates/Master2/", 192, 192}};
    for (const Group& g : groups) {
        double stored = 0, whole = 0;
        for (const auto& s : sprites()) {
            const std::string name = s["name"];
            // A search with rfind that may start only at position 0 is a "starts with" test.
            if (name.rfind(g.prefix, 0) != 0) continue;
            th::Bitmap pic;
            std::string error;
            ASSERT_TRUE(th::loadPicture((first_ / s["file"].get<std::string>()).string(), pic, error)) << error;
            const int w = pic.width(), h = pic.height();
            // The picture's top-left corner on the canvas, from the pivot (the canvas's centre, from the bottom left).
            const double left = g.canvasW / 2.0 - s["pivot"][0].get<double>() * w;
            // The pivot counts upwards and picture rows count downwards, hence 1 - y. Example: a
            // 40x50 picture cut from a 128x128 canvas at (30, 20) has the pivot (0.85, 0.12), so
            // left = 64 - 0.85 * 40 = 30 and top = 64 - 0.88 * 50 = 20.
            const double top = g.canvasH / 2.0 - (1 - s["pivot"][1].get<double>()) * h;
            // The pivot went through a division and a decimal text, so the product can miss the
            // whole number by a tiny amount; the tolerance allows for that and nothing more.
            EXPECT_NEAR(left, std::round(left), 1e-6) << name;
            EXPECT_NEAR(top, std::round(top), 1e-6) << name;
            EXPECT_TRUE(left > -1e-6 && top > -1e-6 && left + w < g.canvasW + 1e-6 && top + h < g.canvasH + 1e-6)
                << name << " reaches past its canvas";
            // True when each pixel of the rectangle has zero alpha. x1 and y1 are exclusive.
            auto clear = [&](int x0, int y0, int x1, int y1) {
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x)
                        if (pic.at(x, y).a) return false;
                return true;
            };
            // Rounding matters here: a plain cast would turn 29.9999999 into 29.
            const int l = int(std::round(left)), t = int(std::round(top));
            // Each entry is a strip one pixel wide along one side. A side that lies on the canvas
            // border was not cut, so the drawing may touch it and the strip is not checked. With
            // left = 30 the left column must be clear; with left = 0 it may hold anything.
            const struct {
                bool cut;  // inside the canvas, so cut there
                int x0, y0, x1, y1;
                const char* side;
            } edges[] = {{l > 0, 0, 0, 1, h, "left"},
                         {t > 0, 0, 0, w, 1, "top"},
                         {l + w < g.canvasW, w - 1, 0, w, h, "right"},
                         {t + h < g.canvasH, 0, h - 1, w, h, "bottom"}};
            for (const auto& e : edges)
                EXPECT_TRUE(!e.cut || clear(e.x0, e.y0, e.x1, e.y1)) << name << ": " << e.side << " edge";
            // Areas are summed over the whole group, so one large frame may be cut little if the
            // others make up for it. For a 128x128 canvas of 16384 pixels, the average frame must
            // stay below 12288.
            stored += double(w) * h;
            whole += double(g.canvasW) * g.canvasH;
        }
        ASSERT_GT(whole, 0) << g.prefix;
        EXPECT_LT(stored, 0.75 * whole) << g.prefix << " frames are hardly cut";
    }
}

TEST_F(AssetgenOutput, AvatarSheetsAreNumberedFromZeroForEveryPartType) {
    std::map<std::string, std::set<int>> sheets;  // "Hair/default" -> {0, 1, ...}
    for (const auto& s : sprites()) {
        const std::string name = s["name"];
        if (name.rfind("Avatar/", 0) != 0) continue;
        // "Avatar/" is 7 characters long. In "Avatar/Hair/default/0" the last slash is at 19, so
        // the 12 characters from 7 on give the sheet "Hair/default" and the rest gives frame 0.
        // The last segment must start with a number, or stoi throws.
        const auto slash = name.rfind('/');
        sheets[name.substr(7, slash - 7)].insert(std::stoi(name.substr(slash + 1)));
    }
    for (const char* part : kPartTypes) {
        const auto& def = sheets[std::string(part) + "/default"];
        EXPECT_GE(def.size(), 3u) << part;
        EXPECT_LE(def.size(), 6u) << part;
        // Frames counted from zero without a gap end at size - 1. The set {0, 1, 3} has three
        // entries but ends at 3 instead of 2. An empty set passes this line, having already failed
        // the minimum above.
        EXPECT_EQ(def.empty() ? -1 : *def.rbegin(), int(def.size()) - 1) << part << " has gaps";
    }
    for (const char* part : {"Hair", "Hat", "Top", "Beard"}) {
        // The slash after the part name keeps a sheet of another part with a longer name from
        // being counted, and the default sheet is left out because a second one is wanted.
        int others = 0;
        for (const auto& [sheet, frames] : sheets)
            if (sheet.rfind(std::string(part) + "/", 0) == 0 && sheet != std::string(part) + "/default") ++others;
        EXPECT_GE(others, 1) << part << " needs a second sheet";
    }
}

TEST_F(AssetgenOutput, SoundManifestListsEveryClipWithItsTrueLengthAndPeak) {
    std::set<std::string> listed, names;
    for (const auto& s : sounds()) {
        names.insert(s["name"].get<std::string>());
        const std::string file = s["file"];
        listed.insert(file);
        const assetgen::WavClip c = clip(file);
        EXPECT_EQ(c.sampleRate, 44100) << file;
        // 0.001 seconds is about 44 samples at 44100 Hz, which leaves room for a length that the
        // manifest stores rounded.
        EXPECT_NEAR(c.seconds(), s["seconds"].get<double>(), 0.001) << file;
        EXPECT_NEAR(c.peak(), s["peak"].get<double>(), 0.001) << file;
        // Loud enough to hear, and at most -1 dBFS.
        EXPECT_GT(c.peak(), 0.1) << file;
        EXPECT_LE(c.peak(), assetgen::kMaxPeak) << file;
        // Stored compressed, and the engine's own reader gets the same clip.
        EXPECT_EQ(file.substr(file.size() - 4), ".ogg") << file;
        // The file is decoded a second time through the reader in platform/sound. Only the rate
        // and the number of samples are compared, not the sample values.
        th::AudioClip heard;
        std::string error;
        ASSERT_TRUE(th::readSoundFile((first_ / file).string(), heard, error)) << error;
        EXPECT_EQ(heard.sampleRate, c.sampleRate) << file;
        EXPECT_EQ(heard.samples.size(), c.samples.size()) << file;
    }
    std::set<std::string> onDisk;
    for (const char* sub : {"sounds", "music"})
        for (const auto& f : filesUnder(first_ / sub))
            if (f != "manifest.json") onDisk.insert(std::string(sub) + "/" + f);
    // The one manifest in "sounds" covers the "music" folder too, so both folders are gathered
    // before comparing.
    EXPECT_EQ(listed, onDisk);
    // These names must be present; further clips in the manifest are allowed.
    for (const char* n : {"CannonShot",   "RefusedTap",   "PirateHit1", "PirateHit2",   "PirateHit3", "PirateDeath1",
                          "PirateDeath2", "PirateDeath3", "CrateBreak", "Explosion",    "WaveHorn",   "LevelComplete",
                          "NewHighScore", "GameOver",     "GunUpgrade", "GunDowngrade", "CoinTick",   "IntroSting",
                          "Music1",       "Music2",       "Music3",     "Music4"})
        EXPECT_TRUE(names.count(n)) << n;
}

TEST_F(AssetgenOutput, MusicTracksLoopSeamlesslyInOneTempoWithRisingLevel) {
    double lastRms = 0;
    size_t length = 0;
    for (int i = 1; i <= 4; ++i) {
        const assetgen::WavClip c = clip("music/track" + std::to_string(i) + ".ogg");
        const auto& s = c.samples;
        ASSERT_GT(s.size(), 1000u);
        // The first track sets the length that the other three must match to the sample.
        if (length == 0) length = s.size();
        EXPECT_EQ(s.size(), length) << "track " << i << " must be as long as track 1, so changes land on the beat";
        EXPECT_GE(c.seconds(), 8.0);
        EXPECT_LE(c.seconds(), 16.0);
        // The step from the last sample to the first must look like any other
        // step inside the track, not like a cut.
        std::vector<int> steps;
        // The subtraction is done in int, so the widest step between two 16-bit samples, 65535,
        // does not overflow.
        for (size_t k = 1; k < s.size(); ++k) steps.push_back(std::abs(s[k] - s[k - 1]));
        // nth_element puts at this position the value that full sorting would put there, without
        // sorting the rest. A track of 352800 samples has 352799 steps and the position 349271, so
        // about one step in a hundred is larger. The size check above ensures that there are steps
        // to choose from.
        const auto p99 = steps.begin() + long(steps.size() * 99 / 100);
        std::nth_element(steps.begin(), p99, steps.end());
        const int typical = *p99;
        // The limit is the 99th percentile rather than the largest step, so that a few sharp
        // attacks in the music cannot excuse a jump at the loop point.
        EXPECT_LE(std::abs(s.front() - s.back()), typical) << "track " << i << " clicks at its loop point";
        // The sum is a double because squares of 16-bit samples outgrow an int at once: two of
        // 32768 squared already make 2^31. As lastRms starts at 0, the first track must not be
        // silent.
        double sum = 0;
        for (int16_t v : s) sum += double(v) * v;
        const double rms = std::sqrt(sum / double(s.size()));
        EXPECT_GT(rms, lastRms) << "track " << i << " is not more intense than the one before";
        lastRms = rms;
    }
}

TEST_F(AssetgenOutput, ReviewDrawsEverySpriteAndFindsNoFaultInTheClips) {
    // The sheet goes to a temporary folder, so the generated folder that other tests read stays as
    // it was built.
    const fs::path sheet = freshTempDir("sheet") / "sheet.png";
    int drawn = 0;
    std::vector<std::string> problems;
    ASSERT_TRUE(assetgen::writeContactSheet(first_, sheet, {}, drawn, problems));
    // The message is built only when the check fails, which is when there is an entry for front()
    // to return.
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(drawn, int(sprites().size()));
    fs::remove_all(sheet.parent_path());

    std::vector<assetgen::ClipReport> clips;
    std::string error;
    ASSERT_TRUE(assetgen::reviewSounds(first_, clips, error)) << error;
    EXPECT_EQ(clips.size(), sounds().size());
    for (const auto& c : clips) EXPECT_TRUE(c.problem.empty()) << c.name << ": " << c.problem;
}

// --- the readers and the review on damaged input ---

void writeBytes(const fs::path& p, const std::string& bytes) {
    // Creates the parent folders so that callers can name a file in a folder that does not exist
    // yet. The stream is a temporary and closes at the end of its statement, so the bytes can be
    // read back right after the call.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Low byte first, as RIFF wants it: -100 is 0xFF9C and becomes 9C FF. The braces build a string of
// exactly two characters, even where one of them is zero.
std::string le16(int v) { return {char(v & 0xff), char((v >> 8) & 0xff)}; }
// The low half comes first: 44100 is 0x0000AC44 and becomes 44 AC 00 00.
std::string le32(uint32_t v) { return le16(int(v & 0xffff)) + le16(int(v >> 16)); }
// The 16 is the length of the fields that follow it: 2 + 2 + 4 + 4 + 2 + 2 bytes. The byte rate
// and the block size stay at the values for 16-bit mono whatever is passed in, so a case differs
// just in the format, channel count or bit depth under test.
std::string fmtChunk(int format, int channels, int bits) {
    return "fmt " + le32(16) + le16(format) + le16(channels) + le32(44100) + le32(88200) + le16(2) + le16(bits);
}

TEST(AssetgenFormats, DamagedWavFilesAreRefusedWithAReason) {
    const fs::path dir = freshTempDir("wav");
    // Two samples of two bytes each, hence the chunk length of 4.
    const std::string data = "data" + le32(4) + le16(100) + le16(-100);
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    // Apart from the garbage, each case departs from a readable file in one way. "truncated"
    // announces 4000 bytes of data and holds 2. The RIFF size is 0 throughout; the good file below
    // has it too, so the reader must not depend on it.
    const Case cases[] = {
        {"garbage", "hello, not a wave file", "not a RIFF/WAVE"},
        {"stereo", "RIFF" + le32(0) + "WAVE" + fmtChunk(1, 2, 16) + data, "16-bit mono"},
        {"8bit", "RIFF" + le32(0) + "WAVE" + fmtChunk(1, 1, 8) + data, "16-bit mono"},
        {"float", "RIFF" + le32(0) + "WAVE" + fmtChunk(3, 1, 16) + data, "16-bit mono"},
        {"truncated", "RIFF" + le32(0) + "WAVE" + fmtChunk(1, 1, 16) + "data" + le32(4000) + le16(1), "past the end"},
        {"nodata", "RIFF" + le32(0) + "WAVE" + fmtChunk(1, 1, 16), "no data chunk"},
        {"dataFirst", "RIFF" + le32(0) + "WAVE" + data + fmtChunk(1, 1, 16), "before the format"},
    };
    for (const Case& c : cases) {
        writeBytes(dir / c.name, c.bytes);
        assetgen::WavClip clip;
        std::string error;
        EXPECT_FALSE(assetgen::readWav(dir / c.name, clip, error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
    // A good file with an extra chunk before the data still reads.
    writeBytes(dir / "good",
               "RIFF" + le32(0) + "WAVE" + fmtChunk(1, 1, 16) + "LIST" + le32(3) + "abc" + std::string(1, 0) + data);
    assetgen::WavClip clip;
    std::string error;
    // The odd-sized "LIST" chunk is followed by a padding byte, because RIFF chunks start at even
    // offsets. A reader that skipped only the 3 bytes announced would look for the next chunk one
    // byte too early.
    ASSERT_TRUE(assetgen::readWav(dir / "good", clip, error)) << error;
    EXPECT_EQ(clip.samples, (std::vector<int16_t>{100, -100}));
    fs::remove_all(dir);
}

TEST(AssetgenFormats, ReviewReportsMissingAndBrokenFilesWithoutGivingUp) {
    const fs::path dir = freshTempDir("review");
    // A sprite whose file is missing gets a red cell and a problem line.
    writeBytes(
        dir / "sprites" / "manifest.json",
        R"({"sprites":[{"name":"A/Missing","file":"sprites/a/missing.png","pivot":[0.5,0.5],"pixelsPerUnit":100}]})");
    // Starts at -1 so that the 0 expected below shows that the call set it. A missing picture is a
    // problem line and the call still succeeds; a manifest that cannot be parsed makes it return
    // false.
    int drawn = -1;
    std::vector<std::string> problems;
    ASSERT_TRUE(assetgen::writeContactSheet(dir, dir / "sheet.png", {}, drawn, problems));
    EXPECT_EQ(drawn, 0);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("A/Missing"), std::string::npos);

    writeBytes(dir / "sprites" / "manifest.json", "{\"sprites\": [");
    // Emptied so that problems[0] below comes from the second call.
    problems.clear();
    EXPECT_FALSE(assetgen::writeContactSheet(dir, dir / "sheet.png", {}, drawn, problems));
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems[0].find("not valid JSON"), std::string::npos);

    // Sounds: a clip louder than -1 dBFS, a damaged one and one that disagrees with the manifest.
    assetgen::WavClip loud;
    // A peak of 32000 / 32768 is about 0.977, above the 0.891 that -1 dBFS stands for. The
    // manifest below states this same peak, so loudness is the thing reported, not a mismatch.
    loud.samples = {0, 32000, -32000, 0};
    assetgen::WavClip quiet;
    // 1000 / 32768 is about 0.031, as the manifest says, which leaves the length of 5.0 seconds as
    // the value that disagrees.
    quiet.samples = {0, 1000, -1000, 0};
    std::string error;
    fs::create_directories(dir / "sounds");
    ASSERT_TRUE(assetgen::writeWav(dir / "sounds" / "loud.wav", loud, error));
    ASSERT_TRUE(assetgen::writeWav(dir / "sounds" / "quiet.wav", quiet, error));
    // The right first four bytes and nothing after them, so the "WAVE" mark is absent.
    writeBytes(dir / "sounds" / "broken.wav", "RIFF");
    writeBytes(dir / "sounds" / "manifest.json", R"({"sounds":[
        {"name":"Loud","file":"sounds/loud.wav","seconds":0.0,"peak":0.977},
        {"name":"Broken","file":"sounds/broken.wav","seconds":1.0,"peak":0.5},
        {"name":"Quiet","file":"sounds/quiet.wav","seconds":5.0,"peak":0.031}]})");
    std::vector<assetgen::ClipReport> clips;
    // Damaged clips do not make the review fail: each gets a report with its problem, in the order
    // of the manifest, which the indices below rely on.
    ASSERT_TRUE(assetgen::reviewSounds(dir, clips, error)) << error;
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_NE(clips[0].problem.find("-1 dBFS"), std::string::npos) << clips[0].problem;
    EXPECT_NE(clips[1].problem.find("not a RIFF/WAVE"), std::string::npos) << clips[1].problem;
    EXPECT_NE(clips[2].problem.find("differs"), std::string::npos) << clips[2].problem;

    // Without a manifest there is no list of clips to go through, so here the call itself returns
    // false.
    fs::remove(dir / "sounds" / "manifest.json");
    EXPECT_FALSE(assetgen::reviewSounds(dir, clips, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
