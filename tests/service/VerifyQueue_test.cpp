// The verification queue on both storage engines: what the boards show of
// games in each state, the order claims take jobs in, leases, and that no
// two claims ever hold one job.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "ServiceTestSupport.h"

namespace th::service::test {
namespace {

constexpr const char* kVersion = "1.2";
constexpr const char* kData = "fnv1a64:00000000000000aa";

class VerifyQueueTest : public ::testing::TestWithParam<EngineKind> {
protected:
    void SetUp() override {
        TH_SKIP_UNLESS_AVAILABLE(db);
        storage = db.open();
        ASSERT_NE(storage, nullptr);
    }
    /// Stores a recorded game of device `d` waiting for a verifier.
    void postRecorded(int d, int finalScore, const std::string& version = kVersion) {
        GamePost g = game(device(d), "", 7, finalScore);
        g.state = VerifyState::Pending;
        g.record = "record of " + std::to_string(d);
        g.recordVersion = version;
        g.recordData = kData;
        ASSERT_EQ(storage->storeGame(g), StoreResult::Stored);
    }
    VerifyJob claim(int minPriority = 0, int leaseMillis = 60000, ClaimResult expect = ClaimResult::Claimed) {
        VerifyJob job;
        EXPECT_EQ(storage->claimJob(kVersion, kData, minPriority, leaseMillis, &job), expect);
        return job;
    }
    /// A board as "score" or "score*" for a verified row.
    static std::vector<std::string> rows(const std::optional<std::vector<BoardRow>>& board) {
        std::vector<std::string> out;
        for (const BoardRow& r : board.value()) out.push_back(std::to_string(r.finalScore) + (r.verified ? "*" : ""));
        return out;
    }
    using Rows = std::vector<std::string>;

    TestDatabase db{GetParam()};
    std::unique_ptr<Storage> storage;
};

TEST_P(VerifyQueueTest, BoardsShowUnrecordedAndVerifiedGamesNeverWaitingOrRefusedOnes) {
    ASSERT_EQ(storage->storeGame(game(device(1), "", 7, 1000)), StoreResult::Stored);
    postRecorded(2, 5000);
    GamePost refusedAtPost = game(device(3), "", 7, 9000);
    refusedAtPost.state = VerifyState::Refused;
    refusedAtPost.refusal = "the record is not base64";
    ASSERT_EQ(storage->storeGame(refusedAtPost), StoreResult::Stored);
    EXPECT_EQ(rows(storage->board(7, 100)), Rows{"1000"});
    EXPECT_EQ(rows(storage->verifiedBoard(7, 100)), Rows{});
    EXPECT_EQ(storage->queuedJobs(kVersion, kData), 1);

    VerifyJob job = claim();
    EXPECT_EQ(job.record, "record of 2");
    EXPECT_EQ(job.game.finalScore, 5000);
    EXPECT_EQ(job.game.deviceUid, device(2));
    EXPECT_EQ(job.attempts, 1);
    ASSERT_TRUE(storage->finishJob(job, true, ""));
    EXPECT_EQ(rows(storage->board(7, 100)), (Rows{"5000*", "1000"}));
    EXPECT_EQ(rows(storage->verifiedBoard(7, 100)), Rows{"5000*"});
    EXPECT_EQ(storage->gameState(job.gameId)->first, VerifyState::Verified);
    EXPECT_EQ(storage->queuedJobs(kVersion, kData), 0);

    // A forged better game of the same device: refused, and the board keeps the verified one.
    postRecorded(2, 7000);
    VerifyJob forged = claim();
    ASSERT_TRUE(storage->finishJob(forged, false, "final score 7000 posted, 5000 replayed"));
    EXPECT_EQ(rows(storage->board(7, 100)), (Rows{"5000*", "1000"}));
    const auto state = storage->gameState(forged.gameId);
    EXPECT_EQ(state->first, VerifyState::Refused);
    EXPECT_EQ(state->second, "final score 7000 posted, 5000 replayed");
    EXPECT_FALSE(storage->finishJob(forged, true, "")) << "a finished job is gone";
}

TEST_P(VerifyQueueTest, GamesThatWouldEnterTheTopHundredGoFirst) {
    // A full verified top 100: scores 1000 to 1099.
    for (int i = 0; i < 100; ++i) {
        postRecorded(100 + i, 1000 + i);
        ASSERT_TRUE(storage->finishJob(claim(), true, ""));
    }
    postRecorded(1, 999);         // below the 100th
    postRecorded(2, 1050);        // would enter
    postRecorded(3, 500, "1.1");  // a version this verifier lacks: never its job
    EXPECT_EQ(claim(1).game.finalScore, 1050);
    claim(1, 60000, ClaimResult::Empty);
    EXPECT_EQ(claim(0).game.finalScore, 999);
    claim(0, 60000, ClaimResult::Empty);
    EXPECT_EQ(storage->queuedJobs("1.1", kData), 1);
}

TEST_P(VerifyQueueTest, ALeaseEndsButNoTwoClaimsEverHoldOneJob) {
    for (int d = 1; d <= 3; ++d) postRecorded(d, 100 * d);
    // Claims from many threads at once: each job goes to one of them.
    std::vector<std::future<VerifyJob>> claims;
    for (int i = 0; i < 8; ++i) {
        claims.push_back(std::async(std::launch::async, [this] {
            VerifyJob job;
            storage->claimJob(kVersion, kData, 0, 60000, &job);
            return job;
        }));
    }
    std::multiset<std::int64_t> taken;
    for (auto& c : claims) {
        const VerifyJob job = c.get();
        if (job.gameId) taken.insert(job.gameId);
    }
    EXPECT_EQ(taken.size(), 3u);
    EXPECT_EQ(std::set<std::int64_t>(taken.begin(), taken.end()).size(), 3u) << "a job was claimed twice";
    claim(0, 60000, ClaimResult::Empty);

    // A claim whose lease ended is taken by the next claim; the first can
    // no longer finish it, the second can.
    postRecorded(4, 50);
    const VerifyJob first = claim(0, 1);
    VerifyJob second;
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (storage->claimJob(kVersion, kData, 0, 60000, &second) != ClaimResult::Claimed &&
           std::chrono::steady_clock::now() < guard) {
        std::this_thread::yield();
    }
    ASSERT_EQ(second.gameId, first.gameId);
    EXPECT_EQ(second.attempts, 2);
    EXPECT_FALSE(storage->finishJob(first, true, ""));
    EXPECT_EQ(storage->gameState(first.gameId)->first, VerifyState::Pending);
    EXPECT_TRUE(storage->finishJob(second, true, ""));
    EXPECT_EQ(storage->gameState(first.gameId)->first, VerifyState::Verified);
}

INSTANTIATE_TEST_SUITE_P(Engines, VerifyQueueTest, ::testing::Values(EngineKind::Sqlite, EngineKind::Postgres),
                         engineName);

}  // namespace
}  // namespace th::service::test
