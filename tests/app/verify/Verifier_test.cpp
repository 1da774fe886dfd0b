/*
 * Checks that a recorded game is accepted only when replaying it gives the numbers that were
 * posted with it. One real game, played by the bot, is verified as recorded, then with a tap
 * removed and then with a raised score. Hand-built records, a header line followed by frame lines,
 * then cover refusals, from decoding the field to replaying the frames, and the limits on a
 * replay's length. Refusals are checked by a piece of their reason, so a record turned down for a
 * different cause fails the test.
 */
#include "app/verify/Verifier.h"

#include <gtest/gtest.h>

#include "RecordedGames.h"

namespace th::verify::test {
namespace {

using service::GamePost;

/// Level 1 played by the bot once per test program: its record and post.
const PlayedGame& levelOneGame() {
    // Playing runs the whole game program for 4000 frames, so the result is kept in a local
    // static: the first caller pays for it and later callers share it unchanged.
    static const PlayedGame game = playGame(2, 7, 4000);
    return game;
}

/// The record without the last tap before frame `frames` (both its frames).
std::string withoutLastTap(const std::string& record, std::int64_t frames) {
    // Line ends are counted from the header's, hence the `<=`: for `frames` = 2 the loop passes
    // the ends of the header, frame 1 and frame 2. If the record is shorter, `cut` becomes npos
    // and the searches below start from the end of the text.
    std::size_t cut = 0;  // the end of frame `frames`
    for (std::int64_t i = 0; i <= frames && cut != std::string::npos; ++i) cut = record.find('\n', cut + 1);
    const std::size_t began = record.rfind("\"phase\":\"began\"", cut);
    const std::size_t ended = record.find("\"phase\":\"ended\"", began);
    auto lineAround = [&](std::size_t at) {
        const std::size_t start = record.rfind('\n', at) + 1;
        return std::pair{start, record.find('\n', at)};
    };
    // Offsets are always looked up in the untouched `record`, while the edits go into `out`, whose
    // lines change length when they are written again.
    std::string out = record;
    for (std::size_t at : {ended, began}) {  // the later first: the earlier offsets stay
        auto [start, end] = lineAround(at);
        auto frame = nlohmann::json::parse(out.substr(start, end - start));
        frame["input"].erase("touches");
        out.replace(start, end - start, frame.dump());
    }
    return out;
}

// The bot starts another game after the finished one, so the record runs on past the posted game.
// The tap to remove is therefore sought before `real.frames`, where the replay stopped; removing
// one from the following game would leave the posted numbers reproducible.
TEST(Verifier, ARealGameVerifiesAndOneTapOrOnePointLessDoesNot) {
    const PlayedGame& game = levelOneGame();
    ASSERT_GT(game.posted.taps, 0) << "the bot's game had no taps";
    TempDir scratch("tarnhold-verify-");
    Verifier verifier(scratch.path());

    // `verifyField` takes the compressed base64 form that a client posts, `verifyText` the plain
    // JSON lines.
    const Verdict real = verifier.verifyField(recordField(game.record), game.posted);
    EXPECT_TRUE(real.verified) << real.reason;
    EXPECT_GT(real.frames, 100);

    const Verdict edited = verifier.verifyText(withoutLastTap(game.record, real.frames), game.posted);
    EXPECT_FALSE(edited.verified);
    EXPECT_NE(edited.reason.find("does not reproduce"), std::string::npos) << edited.reason;

    GamePost forged = game.posted;
    forged.finalScore += 1;
    forged.score += 1;
    const Verdict onePoint = verifier.verifyText(game.record, forged);
    EXPECT_FALSE(onePoint.verified);
    EXPECT_NE(onePoint.reason.find("final score " + std::to_string(forged.finalScore) + " posted"), std::string::npos)
        << onePoint.reason;

    // The same verifier again: each replay starts afresh.
    EXPECT_TRUE(verifier.verifyText(game.record, game.posted).verified);

    // The record the game itself kept of its level and sent with the post.
    ASSERT_FALSE(game.postedRecord.empty()) << "the game posted its game without a record";
    // This record is already in its posted form, so it goes in without `recordField` and without
    // the header members the test adds to its own copy.
    const Verdict own = verifier.verifyField(game.postedRecord, game.posted);
    EXPECT_TRUE(own.verified) << own.reason;
}

/// A header line of this build with `members` changed.
std::string header(const nlohmann::json& members = nlohmann::json::object()) {
    nlohmann::json h = {{"tarnhold-record", 1},
                        {"seed", 7},
                        {"scene", 2},
                        {"version", Verifier::version()},
                        {"data", dataFingerprint(TARNHOLD_DATA_DIR)}};
    // A member given here replaces the default of the same name or is added beside the defaults,
    // so `{"scene", 3}` changes the scene and keeps the matching version and data.
    for (const auto& [k, v] : members.items()) h[k] = v;
    return h.dump() + "\n";
}

std::string frames(int n, const std::string& line = R"({"dt":0.016666,"input":{}})") {
    std::string out;
    for (int i = 0; i < n; ++i) out += line + "\n";
    return out;
}

// The posted level equals the default header's scene, 2, so a case fails for the one thing it
// changes.
TEST(Verifier, HostileRecordsAreRefusedWithTheirReason) {
    TempDir scratch("tarnhold-verify-");
    ReplayLimits limits;
    limits.maxFrames = 5000;
    Verifier verifier(scratch.path(), "", limits);
    GamePost posted;
    posted.level = 2;

    const std::string good = header() + frames(3);
    const std::string gz = service::gzipText(good);
    std::string bomb;  // zeros past the inflated cap, in a few tens of KB
    bomb.assign(service::kMaxRecordText + 1, '0');
    const std::string bombField = service::encodeBase64(service::gzipText(bomb));
    bomb.clear();
    // About 400 characters, far shorter than the 5000 of the long-line case, so the depth is what
    // gets refused and not the length.
    std::string deep = R"({"dt":0.01,"input":)" + std::string(200, '[') + std::string(200, ']') + "}";

    // The last case posts `good` unchanged: it passes the checks the others fail and is refused
    // only because three frames do not finish a game.
    struct Case {
        const char* what;
        std::string field;  // a posted record field
        const char* reason;
    } cases[] = {
        {"not base64", "not*base64!", "not base64"},
        {"base64 of no gzip", service::encodeBase64("plain text\n"), "not complete gzip"},
        {"truncated gzip", service::encodeBase64(gz.substr(0, gz.size() / 2)), "not complete gzip"},
        {"bytes after the gzip", service::encodeBase64(gz + "x"), "bytes after"},
        {"gzip bomb", bombField, "inflates past"},
        {"too long a field", std::string(service::kMaxRecordField + 4, 'A'), "too long"},
        {"header only", recordField(header()), "no frames"},
        {"no header", recordField(frames(3)), "not a Tarnhold input record"},
        {"another version", recordField(header({{"version", "0.0-old"}}) + frames(3)), "version 0.0-old"},
        {"other data", recordField(header({{"data", "fnv1a64:0000000000000000"}}) + frames(3)), "game data"},
        {"scene that is not a level", recordField(header({{"scene", 1}}) + frames(3)), "not a level"},
        {"scene of another level", recordField(header({{"scene", 3}}) + frames(3)), "of scene 3"},
        {"screen too large", recordField(header({{"screen", {100000, 960}}}) + frames(3)), "\"screen\""},
        {"nested deeply", recordField(header() + deep + "\n"), "nested too deeply"},
        {"NaN time", recordField(header() + frames(1, R"({"dt":NaN,"input":{}})")), "not a JSON object"},
        {"huge time", recordField(header() + frames(1, R"({"dt":1e308,"input":{}})")), "time is not"},
        {"negative time", recordField(header() + frames(1, R"({"dt":-0.01,"input":{}})")), "time is not"},
        {"no time", recordField(header() + frames(1, R"({"input":{}})")), "no time"},
        {"input not an object", recordField(header() + frames(1, R"({"dt":0.01,"input":[1]})")), "not an object"},
        {"long line", recordField(header() + frames(1, R"({"dt":0.01,"x":")" + std::string(5000, 'a') + "\"}")),
         "too long"},
        {"more frames than any record", recordField(header() + frames(5001)), "more than 5000 frames"},
        {"malformed input", recordField(header() + frames(2, R"({"dt":0.01,"input":{"touches":7}})")), "replay failed"},
        {"ends before the game", recordField(good), "ends before the game does"},
    };
    for (const Case& c : cases) {
        const Verdict v = verifier.verifyField(c.field, posted);
        EXPECT_FALSE(v.verified) << c.what;
        EXPECT_NE(v.reason.find(c.reason), std::string::npos) << c.what << ": " << v.reason;
    }
}

TEST(Verifier, AReplayStopsAtItsLevelsFrameBudgetAndItsWallTime) {
    TempDir scratch("tarnhold-verify-");
    GamePost posted;
    posted.level = 2;
    // 400 frames are far over the 15 allowed below, yet cover only about 6.7 s of game time.
    const std::string record = header() + frames(400);
    ReplayLimits tight;
    tight.framesPerSecond = 1;  // level 1's 3 waves of 5 s: 15 frames
    tight.pauseSeconds = 0;
    tight.secondsPerWave = 0;
    const Verdict budget = Verifier(scratch.path(), "", tight).verifyText(record, posted);
    EXPECT_NE(budget.reason.find("frames its level can last"), std::string::npos) << budget.reason;
    ReplayLimits quick;
    quick.wallSeconds = 0;
    const Verdict wall = Verifier(scratch.path(), "", quick).verifyText(record, posted);
    EXPECT_NE(wall.reason.find("took longer"), std::string::npos) << wall.reason;
    // With no wall time at all the replay must give up almost at once; a clock looked at only
    // every hundred frames would fail here.
    EXPECT_LE(wall.frames, 2);
}

}  // namespace
}  // namespace th::verify::test
