/*
 * Checks that a queue of unsent games sheds attached records to stay within a budget while keeping
 * the games, and that its file reads back intact. Tests change an outbox, then compare it with a
 * second one from GameOutbox::Load; none of them calls a save, so add and dropRecord must have
 * written the file themselves.
 */
#include "progress/GameOutbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempDir.h"
#include "game/GameRecord.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

namespace th::test {
namespace {

// The log sink and data path are process-wide, so TearDown must restore both: the sink captures
// this and would otherwise write into a destroyed fixture. oldDir_ is read during construction,
// before SetUp changes the path.
class GameOutboxRecords : public ::testing::Test {
protected:
    void SetUp() override {
        oldSink_ = setLogSink([this](LogLevel, std::string_view m) { logs.emplace_back(m); });
        setPersistentDataPath(dir_.path().string());
    }
    void TearDown() override {
        setPersistentDataPath(oldDir_);
        setLogSink(oldSink_);
    }
    // Equal arguments give equal games, so a test can call game(2) again to get the id it added
    // earlier. An empty record adds no field at all, and hasRecord looks for the field, not its
    // value.
    static OutboxGame game(int n, std::string record = {}) {
        char id[33];
        std::snprintf(id, sizeof id, "%032x", n);
        OutboxGame g{id, {{"level", "2"}, {"final_score", std::to_string(n)}, {"game_id", id}}};
        if (!record.empty()) g.fields.emplace_back(GameOutbox::recordField, std::move(record));
        return g;
    }
    static bool hasRecord(const OutboxGame& g) {
        for (const auto& f : g.fields) {
            if (f.first == GameOutbox::recordField) return true;
        }
        return false;
    }
    std::vector<std::string> logs;

private:
    TempDir dir_{"tarnhold-outbox-"};
    std::string oldDir_ = persistentDataPath();
    LogSink oldSink_;
};

TEST_F(GameOutboxRecords, TheRecordsBudgetTakesTheOldestRecordsFirstAndKeepsTheirGames) {
    const std::string record(1000, 'A');
    GameOutbox outbox;
    outbox.setRecordBudget(3500);
    outbox.add(game(1));  // a game of an older build: no record
    for (int n = 2; n <= 4; ++n) outbox.add(game(n, record));
    EXPECT_TRUE(logs.empty());
    // The fourth record makes 4000 against a budget of 3500; dropping that of game 2 leaves 3000,
    // so one drop and one log line suffice.
    outbox.add(game(5, record));  // past the budget: the oldest record goes, its game stays
    ASSERT_EQ(outbox.games().size(), 5u);
    const std::vector<bool> kept{false, false, true, true, true};
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(hasRecord(outbox.games()[i]), kept[i]) << i;
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("the record of unsent game " + game(2).gameId + " is dropped"), std::string::npos);
    const GameOutbox back = GameOutbox::Load();
    ASSERT_EQ(back.games().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(back.games()[i].fields, outbox.games()[i].fields);
}

TEST_F(GameOutboxRecords, AFileWithAFullRecordsBudgetReadsBackWhole) {
    // Records that fill the budget to the byte, and the fields of the most
    // games the outbox keeps.
    const std::size_t records = 16;
    const std::string record(GameOutbox::maxRecordBytes / records, 'A');
    {
        std::ofstream out(persistentDataPath() + "/" + GameOutbox::fileName);
        for (std::size_t n = 1; n <= GameOutbox::maxGames; ++n) {
            char id[33];
            // Ids start at 1001, clear of the 1 to 16 used by the games with records below.
            std::snprintf(id, sizeof id, "%032zx", n + 1000);
            out << R"({"device_uid":"0123456789abcdef0123456789abcdef","username":"Pellam","level":"2","score":"1683",)"
                << R"("wave":"3","seconds":"29","taps":"62","hits":"62","bonus":"672","final_score":"2356","game_id":")"
                << id << "\"}\n";
        }
        for (std::size_t n = 1; n <= records; ++n) {
            char id[33];
            std::snprintf(id, sizeof id, "%032zx", n);
            out << R"({"level":"2","game_id":")" << id << R"(","record":")" << record << "\"}\n";
        }
    }
    EXPECT_GT(std::filesystem::file_size(persistentDataPath() + "/" + GameOutbox::fileName), 4u << 20)
        << "more than a save file may hold";
    EXPECT_EQ(GameOutbox::Load().games().size(), GameOutbox::maxGames + records);
    EXPECT_TRUE(logs.empty()) << logs.front();

    // A record longer than any the game makes is no game of ours.
    const std::string largest((game::GameRecord::maxBytes + 2) / 3 * 4, 'A');
    // The temporary stream truncates the old file and closes at the end of the statement, before
    // Load. Base64 writes 4 characters per started group of 3 bytes, so 10 bytes would take (10 +
    // 2) / 3 * 4 = 16; AAAA is one group too many.
    std::ofstream(persistentDataPath() + "/" + GameOutbox::fileName)
        << R"({"game_id":"0000000000000000000000000000000a","record":")" << largest << "AAAA\"}\n";
    EXPECT_TRUE(GameOutbox::Load().empty());
}

TEST_F(GameOutboxRecords, DroppingARecordKeepsTheGame) {
    GameOutbox outbox;
    outbox.add(game(1, "H4sI"));
    outbox.add(game(2));
    // True means a record was actually removed; a game without one and an unknown id both give
    // false.
    EXPECT_TRUE(outbox.dropRecord(game(1).gameId));
    EXPECT_FALSE(outbox.dropRecord(game(1).gameId)) << "it has none left";
    EXPECT_FALSE(outbox.dropRecord(game(2).gameId));
    EXPECT_FALSE(outbox.dropRecord(game(3).gameId));
    const GameOutbox back = GameOutbox::Load();
    ASSERT_EQ(back.games().size(), 2u);
    EXPECT_EQ(back.games()[0].fields, game(1).fields);
}

}  // namespace
}  // namespace th::test
