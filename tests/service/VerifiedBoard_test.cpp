// Posted records over HTTP: a game with a readable record waits for its
// verifier and shows only once verified; one whose record cannot be its
// game's is stored refused and never shows; a game without a record shows
// unverified, unless the service shows verified games only.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ServiceTestSupport.h"
#include "TestHttpClient.h"
#include "service/GameRecord.h"

namespace th::service::test {
namespace {

using Json = nlohmann::json;

// A record is a JSON header line and one line of input, gzipped and then base64 encoded. Only the
// scene varies; the version and data given here are the pair under which the test later looks for
// the queued job.
std::string recordOf(int scene) {
    const std::string text =
        Json{{"tarnhold-record", 1}, {"seed", 3}, {"scene", scene}, {"version", "9.9"}, {"data", "fnv1a64:1"}}.dump() +
        "\n{\"dt\":0.016,\"input\":{}}\n";
    return encodeBase64(gzipText(text));
}

class VerifiedBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        storage = db.open();
        ASSERT_NE(storage, nullptr);
    }
    std::unique_ptr<RunningService> serve(bool verifiedOnly) {
        ServiceConfig c;
        // The test posts six games from one address and reads the board right after each change,
        // so neither a post limit nor a remembered board may come in between.
        c.devicePostsPerMinute = c.addressPostsPerMinute = 0;
        c.boardCacheMillis = 0;
        c.verifiedOnly = verifiedOnly;
        return std::make_unique<RunningService>(*storage, c);
    }
    // Each call uses a new client and so a new connection. The fields travel as the query of a GET
    // or as the form body of a POST. A missing reply fails the test and gives a null Json; text
    // that is not JSON gives a discarded value instead of an exception.
    Json call(RunningService& s, const std::string& method, const std::string& path, const FormFields& fields) {
        TestHttpClient client("127.0.0.1", s.port());
        client.setTimeout(std::chrono::seconds(10));
        std::string form;
        for (const auto& [n, v] : fields) form += (form.empty() ? "" : "&") + urlEncode(n) + "=" + urlEncode(v);
        const Headers cookie = {{"Cookie", std::string(kProtocolCookie)}};
        auto r = method == "GET" ? client.get("/service/" + path + "?" + form, cookie)
                                 : client.post("/service/" + path, cookie, form, "application/x-www-form-urlencoded");
        if (!r) return ADD_FAILURE() << client.lastError(), Json();
        EXPECT_EQ(r->status, 200) << r->body;
        return Json::parse(r->body, nullptr, false);
    }
    // The fixed 700 is added to the score on the board: a post of 1000 shows as 1700.
    std::string post(RunningService& s, int d, int score, const std::string* record = nullptr) {
        FormFields f = gameFields(device(d), "Ahab", 7, score, 700);
        if (record) f.emplace_back("record", *record);
        return call(s, "POST", "corvaneGame", f).value("message", "");
    }
    /// The open-waters board as "final score" with "*" on verified rows.
    std::vector<std::string> board(RunningService& s) {
        std::vector<std::string> out;
        const Json reply =
            call(s, "GET", "gameData", {{"platform", "Linux"}, {"game_sid", "tarnhold"}, {"level", "7"}});
        for (const Json& row : reply["data"])
            out.push_back(std::to_string(row["final_score"].get<int>()) + (row["verified"].get<bool>() ? "*" : ""));
        return out;
    }
    using Rows = std::vector<std::string>;

    // Declared before storage, so the database object outlives the storage opened from it.
    TestDatabase db{EngineKind::Sqlite};
    std::unique_ptr<Storage> storage;
};

TEST_F(VerifiedBoardTest, RecordedGamesShowOnceVerifiedAndForgedRecordsNever) {
    auto service = serve(false);
    EXPECT_EQ(post(*service, 1, 1000), "Game saved.");
    const std::string good = recordOf(7);
    EXPECT_EQ(post(*service, 2, 5000, &good), "Game saved.");
    // Each record fails for a different reason: the alphabet, the compression, a scene other than
    // the posted level 7, and the length. The last consists of valid base64 letters, so only its
    // size can be the cause.
    const struct {
        std::string record;
        const char* reason;
    } refused[] = {{"!!!!", "not base64"},
                   {encodeBase64("no gzip"), "not complete gzip"},
                   {recordOf(3), "of scene 3"},
                   {std::string(kMaxRecordField + 4, 'A'), "longer than"}};
    // Every refused game has a device of its own, so if one were shown it would add a row of 3700
    // and not hide behind another game's best.
    int d = 10;
    for (const auto& r : refused) {
        const std::string message = post(*service, d++, 3000, &r.record);
        EXPECT_NE(message.find("cannot be verified"), std::string::npos) << message;
        EXPECT_NE(message.find(r.reason), std::string::npos) << message;
    }
    EXPECT_EQ(board(*service), Rows{"1700"}) << "neither the waiting game nor the refused ones show";
    EXPECT_EQ(storage->queuedJobs("9.9", "fnv1a64:1"), 1);

    VerifyJob job;
    // Claimed under the version and data from the record's header. The job carries the record as
    // it was posted, still encoded.
    ASSERT_EQ(storage->claimJob("9.9", "fnv1a64:1", 0, 60000, &job), ClaimResult::Claimed);
    EXPECT_EQ(job.record, good);
    ASSERT_TRUE(storage->finishJob(job, true, ""));
    EXPECT_EQ(board(*service), (Rows{"5700*", "1700"}));
    // The first service is stopped before another starts on the same storage. The games live in
    // the storage, so the second still shows 5700, while the game without a record drops out.
    service.reset();
    EXPECT_EQ(board(*serve(true)), Rows{"5700*"}) << "--verified-only";
}

}  // namespace
}  // namespace th::service::test
