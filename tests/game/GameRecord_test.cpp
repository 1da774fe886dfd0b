/*
 * Drives a game recorder through its life and checks what comes out. A record begins with a
 * header, takes one input and delta per frame, and yields its gzip stream at finish; the tests
 * unpack that stream with gunzip and compare the text line by line with what went in. The order
 * begin, addFrame, finish matters: a frame added after the end is ignored, and a record that was
 * dropped stays dropped until begin is called again. The base64 and gunzip helpers are also tested
 * with input they must refuse.
 */
#include "game/GameRecord.h"

#include <gtest/gtest.h>

#include <sstream>

#include "../platform/core/CoreTestSupport.h"
#include "platform/core/CommandLine.h"
#include "platform/input/Input.h"

namespace th::test {
namespace {

using GameRecordTest = EngineTest;

// A newline at the end of the text adds no empty last line, because getline yields nothing after
// it. A header and three frames therefore count as 4 lines, not 5.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST_F(GameRecordTest, TheFinishedRecordIsTheRecordingTextGzippedFromHeaderToLastFrame) {
    game::GameRecord record;
    // The seed is the largest 64-bit unsigned value. A header that passed it through a double or a
    // signed integer would not give it back unchanged.
    record.begin({.seed = 18446744073709551615ull,
                  .scene = 2,
                  .screenWidth = 540,
                  .screenHeight = 960,
                  .safeInsets = {0, 44.5f, 0, 21},
                  .tutorialEnabled = true,
                  .tutorialAt = 1});
    InputFrame tap;
    tap.touches.push_back({3, TouchPhase::Began, {270.5f, 100.25f}});
    tap.mouseHeld[0] = true;
    // An empty frame, a busy one and another empty one. Neither 1/60 nor the last delta is exact
    // in binary, so a delta written with too few digits fails the exact comparison below.
    const std::vector<std::pair<InputFrame, double>> frames{{{}, 0.016}, {tap, 1.0 / 60}, {{}, 0.0171234567891}};
    for (const auto& [input, dt] : frames) record.addFrame(input, dt);
    EXPECT_TRUE(record.recording());
    EXPECT_TRUE(record.compressed().size() < 20) << "nothing but the gzip header is out before the end";
    record.finish();
    ASSERT_TRUE(record.complete());
    record.addFrame({}, 0.02);  // after the end: not kept
    EXPECT_EQ(record.frames(), 3);

    std::string text, error;
    ASSERT_TRUE(game::gunzip(record.compressed(), text, 1 << 20, &error)) << error;
    EXPECT_EQ(text.size(), record.textBytes());
    const auto lines = linesOf(text);
    ASSERT_EQ(lines.size(), 4u);
    // rfind with position 0 matches only at the start of the line. The raw text is tested because
    // parsing would hide which key comes first.
    EXPECT_EQ(lines[0].rfind("{\"tarnhold-record\":1,", 0), 0u) << lines[0];
    const auto header = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(header["seed"].get<std::uint64_t>(), 18446744073709551615ull);
    EXPECT_EQ(header["scene"], 2);
    EXPECT_EQ(header["screen"], nlohmann::json::array({540, 960}));
    EXPECT_EQ(header["insets"], nlohmann::json::array({0, 44.5, 0, 21}));
    EXPECT_EQ(header["tutorial"], nlohmann::json({{"on", true}, {"at", 1}}));
    EXPECT_TRUE(header["version"].is_string() && !header["version"].get<std::string>().empty());
    EXPECT_TRUE(header["data"].is_string());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(lines[i + 1], inputRecordFrameLine(frames[i].first, frames[i].second));
        const auto j = nlohmann::json::parse(lines[i + 1]);
        InputFrame back;
        ASSERT_TRUE(fromJson(j["input"], back));
        EXPECT_EQ(back, frames[i].first);
        EXPECT_EQ(j["dt"].get<double>(), frames[i].second) << "the delta comes back to the bit";
    }
}

TEST_F(GameRecordTest, ARecordPastItsLimitOrDroppedIsGoneUntilTheNextBegin) {
    game::GameRecord record;
    record.begin({.seed = 1, .scene = 7, .screenWidth = 540, .screenHeight = 960});
    record.setLimit(2048);
    InputFrame busy;
    busy.text = "x";
    // Changing positions and deltas keep the text from compressing to almost nothing, so the
    // 2048-byte limit is reached. Frame 1 has the mouse at (345, 941), frame 2 at (149, 921). The
    // loop ends as soon as recording stops; its bound of 20000 also keeps i * 104729 within a
    // 32-bit int.
    for (int i = 0; i < 20000 && record.recording(); ++i) {
        busy.mousePosition = {static_cast<float>(i * 7919 % 541), static_cast<float>(i * 104729 % 961)};
        record.addFrame(busy, 0.016 + 1e-9 * i);
    }
    EXPECT_TRUE(record.dropped());
    EXPECT_TRUE(record.compressed().empty()) << "its memory is given back";
    EXPECT_TRUE(logged("game record: dropped (longer than 2048 compressed bytes)"));
    record.finish();
    EXPECT_FALSE(record.complete());

    // The same object is used again, so begin has to clear the dropped state left by the first
    // half.
    record.begin({.seed = 2, .scene = 7, .screenWidth = 540, .screenHeight = 960});
    EXPECT_TRUE(record.recording()) << "the next level records again, with the full limit";
    record.drop("a cheat was used");
    record.addFrame({}, 0.016);
    record.finish();
    EXPECT_TRUE(record.dropped());
    EXPECT_TRUE(logged("game record: dropped (a cheat was used)"));
}

TEST(GameRecordBase64, EncodesAndDecodesTheStandardAlphabetWithPadding) {
    using namespace std::string_literals;
    // Lengths 0 to 6 cover the three padding cases twice. The last entry yields '/' and holds a
    // zero byte, which the s suffix keeps; a plain C string would end there.
    const std::vector<std::pair<std::string, std::string>> cases{{"", ""},
                                                                 {"f", "Zg=="},
                                                                 {"fo", "Zm8="},
                                                                 {"foo", "Zm9v"},
                                                                 {"foob", "Zm9vYg=="},
                                                                 {"fooba", "Zm9vYmE="},
                                                                 {"foobar", "Zm9vYmFy"},
                                                                 {"\xff\xfe\x00?"s, "//4APw=="}};
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(game::base64Encode(bytes), text);
        std::string back;
        EXPECT_TRUE(game::base64Decode(text, back)) << text;
        EXPECT_EQ(back, bytes) << text;
    }
    std::string out;
    // In order: padding missing, too short, too long, in the middle, a character from outside the
    // standard alphabet, a space, and padding at the front.
    for (const char* bad : {"Zg", "Zg=", "Z===", "Zg==Zg==", "Zm9v-A==", "Zm 9v", "=Zm9"})
        EXPECT_FALSE(game::base64Decode(bad, out)) << bad;
}

TEST_F(GameRecordTest, GunzipRefusesCutDamagedAndOverlongStreams) {
    game::GameRecord record;
    record.begin({.seed = 5, .scene = 2, .screenWidth = 540, .screenHeight = 960});
    for (int i = 0; i < 500; ++i) record.addFrame({}, 0.016);
    record.finish();
    const std::string gz = record.compressed();
    std::string text, error;
    ASSERT_TRUE(game::gunzip(gz, text, 1 << 20, &error)) << error;

    EXPECT_FALSE(game::gunzip(gz.substr(0, gz.size() / 2), text, 1 << 20, &error));
    EXPECT_EQ(error, "the gzip stream is cut short");
    std::string damaged = gz;
    // XOR with a nonzero value is sure to change a byte, whatever it was. Only the refusal is
    // checked for this stream, not the wording of its error.
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x5a);
    damaged[damaged.size() / 2 + 1] = static_cast<char>(damaged[damaged.size() / 2 + 1] ^ 0x33);
    EXPECT_FALSE(game::gunzip(damaged, text, 1 << 20, &error));
    EXPECT_FALSE(game::gunzip("not gzip at all", text, 1 << 20, &error));
    EXPECT_EQ(error, "the gzip stream is damaged");
    // This is the stream that unpacked under the 1 MiB limit above, so the smaller limit alone
    // causes the refusal.
    EXPECT_FALSE(game::gunzip(gz, text, 1000, &error));
    EXPECT_EQ(error, "the text is longer than 1000 bytes");
}

}  // namespace
}  // namespace th::test
