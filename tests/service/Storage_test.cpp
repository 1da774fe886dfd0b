// Both storage engines against the same cases: SQLite in a temporary file,
// PostgreSQL on the server named by TARNHOLD_TEST_POSTGRES (skipped without).
#include "service/Storage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "ServiceTestSupport.h"
#include "service/Migrations.h"

#include <sqlite3.h>

namespace th::service::test {
namespace {

class StorageTest : public ::testing::TestWithParam<EngineKind> {
protected:
    void SetUp() override {
        TH_SKIP_UNLESS_AVAILABLE(db);
        storage = db.open();
        ASSERT_NE(storage, nullptr);
    }
    Username name(const std::string& raw) {
        auto n = normaliseUsername(raw, nullptr);
        EXPECT_TRUE(n) << raw;
        return n ? *n : Username{};
    }
    std::vector<std::string> boardNames(int level, int limit = 100) {
        std::vector<std::string> out;
        const auto rows = storage->board(level, limit);
        for (const BoardRow& r : rows.value()) out.push_back(r.username + ":" + std::to_string(r.finalScore));
        return out;
    }

    TestDatabase db{GetParam()};
    std::unique_ptr<Storage> storage;
};

TEST_P(StorageTest, ANameBelongsToOneDeviceWhateverItsCase) {
    EXPECT_EQ(storage->lookupName(device(1), nullptr), std::nullopt);
    EXPECT_EQ(storage->registerName(device(1), "Linux", name("Ahab")), StoreResult::Stored);
    EXPECT_EQ(storage->lookupName(device(1), nullptr), "Ahab");
    EXPECT_EQ(storage->registerName(device(2), "Android", name("  AHAB ")), StoreResult::NameTaken);
    EXPECT_EQ(storage->lookupName(device(2), nullptr), std::nullopt);
    // The owner may change the name's case, or take another and free the old one.
    EXPECT_EQ(storage->registerName(device(1), "Linux", name("ahab")), StoreResult::Stored);
    EXPECT_EQ(storage->lookupName(device(1), nullptr), "ahab");
    EXPECT_EQ(storage->registerName(device(1), "Linux", name("Starbuck")), StoreResult::Stored);
    EXPECT_EQ(storage->registerName(device(2), "Android", name("Ahab")), StoreResult::Stored);
    EXPECT_EQ(storage->counts()->users, 2);
    // Quotes and SQL travel as plain values (the rules refuse such names
    // before they get here; the storage must not depend on that).
    EXPECT_EQ(storage->registerName(device(3), "Linux", Username{"x'); DROP", "x'); drop"}), StoreResult::Stored);
    EXPECT_EQ(storage->lookupName(device(3), nullptr), "x'); DROP");
    EXPECT_EQ(storage->counts()->users, 3);
}

TEST_P(StorageTest, TheBoardKeepsEachPlayersBestGameOfTheLevelInStableOrder) {
    for (auto [d, n] : {std::pair{1, "Ahab"}, {2, "Pip"}, {3, "Flask"}, {4, "Queequeg"}})
        ASSERT_EQ(storage->registerName(device(d), "Linux", name(n)), StoreResult::Stored);
    const struct {
        int device;
        int level;
        int finalScore;
    } games[] = {
        {1, 7, 3000}, {2, 7, 4000}, {1, 7, 5000}, {3, 7, 4000}, {1, 7, 1000}, {4, 3, 9000}, {2, 7, 4000}, {5, 3, -50},
    };
    for (const auto& g : games)
        EXPECT_EQ(storage->storeGame(game(device(g.device), "Ahab", g.level, g.finalScore)), StoreResult::Stored);
    // Pip reached 4000 before Flask did, so Pip stays above on the tie. A
    // won game far over its time budget may end below zero.
    EXPECT_EQ(boardNames(7), (std::vector<std::string>{"Ahab:5000", "Pip:4000", "Flask:4000"}));
    EXPECT_EQ(boardNames(7, 2), (std::vector<std::string>{"Ahab:5000", "Pip:4000"}));
    EXPECT_EQ(boardNames(3), (std::vector<std::string>{"Queequeg:9000", ":-50"}));
    EXPECT_TRUE(boardNames(5).empty());
    EXPECT_EQ(storage->counts()->games, 8);

    // A row carries the device and the numbers of that best game, and the
    // device's name as it is now.
    ASSERT_EQ(storage->registerName(device(3), "Linux", name("Stubb")), StoreResult::Stored);
    auto rows = storage->board(7, 100).value();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].username, "Stubb");
    EXPECT_EQ(rows[2].deviceUid, device(3));
    EXPECT_EQ(rows[0].platform, "Linux");
    EXPECT_EQ(rows[0].hits, 30);
    EXPECT_EQ(rows[0].taps, 40);
    EXPECT_EQ(rows[0].wave, 5);
    EXPECT_EQ(rows[0].seconds, 200);
}

TEST_P(StorageTest, GamesAreTheDevicesWhateverNameTheyCarry) {
    ASSERT_EQ(storage->registerName(device(1), "Linux", name("Ahab")), StoreResult::Stored);
    // Device 2 posts under device 1's name: its game is its own, shown
    // without a name (the service shows its default one) until it registers.
    EXPECT_EQ(storage->storeGame(game(device(2), "ahab", 7, 100)), StoreResult::Stored);
    EXPECT_EQ(storage->storeGame(game(device(1), "Zed", 7, 50)), StoreResult::Stored);
    EXPECT_EQ(boardNames(7), (std::vector<std::string>{":100", "Ahab:50"}));
    EXPECT_EQ(storage->board(7, 100).value()[0].deviceUid, device(2));
    ASSERT_EQ(storage->registerName(device(2), "Linux", name("Pip")), StoreResult::Stored);
    EXPECT_EQ(boardNames(7), (std::vector<std::string>{"Pip:100", "Ahab:50"}));
    // A name the rules would refuse travels on the game without harm.
    GamePost odd = game(device(3), "Al", 7, 10);
    EXPECT_EQ(storage->storeGame(odd), StoreResult::Stored);
    EXPECT_EQ(storage->counts()->games, 3);
}

TEST_P(StorageTest, AGameWithAnIdentifierIsStoredOncePerDevice) {
    const std::string id = "a1b2c3d4-e5f6-4711-8000-00000000cafe";
    EXPECT_EQ(storage->storeGame(game(device(1), "Ahab", 7, 300, id)), StoreResult::Stored);
    EXPECT_EQ(storage->storeGame(game(device(1), "Ahab", 7, 300, id)), StoreResult::AlreadyStored);
    // The retry stores nothing, not even a better score under the same identifier.
    EXPECT_EQ(storage->storeGame(game(device(1), "Ahab", 7, 900, id)), StoreResult::AlreadyStored);
    EXPECT_EQ(storage->storeGame(game(device(2), "Pip", 7, 200, id)), StoreResult::Stored) << "another device's";
    // Games without an identifier (older clients) are each stored.
    EXPECT_EQ(storage->storeGame(game(device(1), "Ahab", 7, 100)), StoreResult::Stored);
    EXPECT_EQ(storage->storeGame(game(device(1), "Ahab", 7, 100)), StoreResult::Stored);
    EXPECT_EQ(storage->counts()->games, 4);
    EXPECT_EQ(boardNames(7), (std::vector<std::string>{":300", ":200"}));
    storage.reset();
    storage = db.open();
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->storeGame(game(device(1), "Ahab", 7, 300, id)), StoreResult::AlreadyStored)
        << "kept across a restart";
    EXPECT_TRUE(storage->reachable());
}

TEST_P(StorageTest, ReopeningKeepsTheDataAndAppliesNoStepTwice) {
    ASSERT_EQ(storage->storeGame(game(device(1), "Ahab", 7, 100)), StoreResult::Stored);
    EXPECT_EQ(storage->schemaVersion(), latestSchemaVersion());
    storage.reset();
    storage = db.open();
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->schemaVersion(), latestSchemaVersion());
    EXPECT_EQ(storage->counts()->games, 1);
}

TEST_P(StorageTest, ManyThreadsPostingAtOnceLoseNothing) {
    // Posts that arrive together are stored together: each must still get
    // its own answer. Threads 0 and 1 post the same games of one device (a
    // client retrying while its first post is still on the way): each is
    // stored once. Thread 2 posts under a name full of characters that mean
    // something to SQL or arrays.
    constexpr int kThreads = 8, kEach = 50;
    const Username odd{"a\"b\\c{},'); --", "a\"b\\c{},'); --"};
    ASSERT_EQ(storage->registerName(device(2), "Linux", odd), StoreResult::Stored);
    std::vector<std::thread> threads;
    std::atomic<int> stored{0}, again{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const bool twin = t < 2;
                GamePost g = game(device(twin ? 0 : t), "P" + std::to_string(t) + "x", 7, i,
                                  twin ? "game-" + std::to_string(i) + "-of-device-zero" : "");
                if (t == 2) g.username = odd;
                StoreResult r = storage->storeGame(g);
                if (r == StoreResult::Stored) ++stored;
                if (r == StoreResult::AlreadyStored) ++again;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(stored, (kThreads - 1) * kEach);
    EXPECT_EQ(again, kEach);
    EXPECT_EQ(storage->counts()->games, (kThreads - 1) * kEach);
    auto rows = storage->board(7, 100).value();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kThreads - 1));
    bool oddShown = false;
    for (const auto& r : rows) {
        EXPECT_EQ(r.finalScore, kEach - 1);
        oddShown = oddShown || r.username == odd.name;
    }
    EXPECT_TRUE(oddShown);
}

INSTANTIATE_TEST_SUITE_P(Engines, StorageTest, ::testing::Values(EngineKind::Sqlite, EngineKind::Postgres), engineName);

// Posts one by one (the most log per post) with boards read beside them:
// the log (-wal) is started again instead of growing with every post.
TEST(StorageSqlite, TheLogStaysBoundedUnderSteadyPostsAndReads) {
    TestDatabase db(EngineKind::Sqlite);
    auto storage = db.open();
    ASSERT_NE(storage, nullptr);
    const std::string log = db.url().substr(7) + "-wal";
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) EXPECT_TRUE(storage->board(7, 100));
    });
    std::uintmax_t largest = 0;
    constexpr int kPosts = 6000;
    for (int i = 0; i < kPosts; ++i) {
        // Scattered devices and scores touch pages all over the indexes.
        ASSERT_EQ(storage->storeGame(game(device(i * 7919 % 100003), "Ahab", 7, i * 31 % 5000)), StoreResult::Stored);
        if (i % 100 == 0) largest = std::max(largest, std::filesystem::file_size(log));
    }
    done = true;
    reader.join();
    largest = std::max(largest, std::filesystem::file_size(log));
    EXPECT_EQ(storage->counts()->games, kPosts);
    EXPECT_LE(largest, 40u << 20) << "the log grew past its limit";
}

// A database made by the first schema, with its games, is brought up to date.
TEST(StorageSqlite, AFirstSchemaDatabaseKeepsItsGamesAndLearnsGameIdentifiers) {
    TempDir dir;
    const std::string path = (dir / "old.sqlite3").string();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const std::string setup = std::string(kCreateMigrationsTable) + ";" + migrations().front().sqlite +
                                  "INSERT INTO schema_migrations VALUES (1, 'first');"
                                  "INSERT INTO games (device_uid, username, platform, level, score, wave, seconds,"
                                  " taps, hits, bonus, final_score) VALUES ('0123456789abcdef', 'Ahab', 'Linux', 7,"
                                  " 100, 1, 10, 5, 4, 300, 400);"
                                  "INSERT INTO best_scores VALUES (7, '0123456789abcdef', 400, 1);";
        ASSERT_EQ(sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    std::string error;
    StorageOptions o;
    o.url = "sqlite:" + path;
    auto storage = openStorage(o, &error);
    ASSERT_NE(storage, nullptr) << error;
    EXPECT_EQ(storage->schemaVersion(), latestSchemaVersion());
    EXPECT_EQ(storage->counts()->games, 1);
    const std::string id = "0123456789abcdef-first";
    EXPECT_EQ(storage->storeGame(game("0123456789abcdef", "Ahab", 7, 500, id)), StoreResult::Stored);
    EXPECT_EQ(storage->storeGame(game("0123456789abcdef", "Ahab", 7, 500, id)), StoreResult::AlreadyStored);
    EXPECT_EQ(storage->board(7, 10).value().front().finalScore, 500);
}

TEST(StorageOpen, BadAddressesAndNewerSchemasAreRefusedWithAMessage) {
    TempDir dir;
    std::string error;
    StorageOptions o;
    o.url = "sqlite:/proc/no-such-folder/service.sqlite3";
    EXPECT_EQ(openStorage(o, &error), nullptr);
    EXPECT_NE(error.find("/proc/no-such-folder/service.sqlite3"), std::string::npos) << error;

    o.url = "postgresql://127.0.0.1:1/none?connect_timeout=2";
    EXPECT_EQ(openStorage(o, &error), nullptr);
    EXPECT_NE(error.find("cannot connect to PostgreSQL"), std::string::npos) << error;

    o.url = "sqlite:" + (dir / "s.sqlite3").string();
    o.readUrl = "postgresql://127.0.0.1/x";
    EXPECT_EQ(openStorage(o, &error), nullptr);
    o.readUrl.clear();
    {
        auto s = openStorage(o, &error);
        ASSERT_NE(s, nullptr) << error;
    }
    // A database that a newer program has migrated further is left alone.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "s.sqlite3").string().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "INSERT INTO schema_migrations VALUES (999, 'future')", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    EXPECT_EQ(openStorage(o, &error), nullptr);
    EXPECT_NE(error.find("newer than this program"), std::string::npos) << error;
}

}  // namespace
}  // namespace th::service::test
