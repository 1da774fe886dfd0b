// Real games against the service's checks: the game program, run headless
// with the autoplay bot at several skills on every kind of level, posts its
// finished games to a service in this process, which must store every one
// of them; the same games with a score or bonus just past what the rules
// allow are refused. Prints how close each level's games came to the bound.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <map>

#include "ServiceTestSupport.h"

namespace th::service::test {
namespace {

/// The games stored in the SQLite file at `path`, as the rules read them.
std::vector<GamePost> storedGames(const std::string& path) {
    std::vector<GamePost> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << path << ": " << sqlite3_errmsg(db);
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT level, score, wave, seconds, taps, hits, bonus, final_score FROM games", -1, &st,
                       nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        GamePost g;
        g.deviceUid = "0123456789abcdef";
        g.platform = "Linux";
        g.level = sqlite3_column_int(st, 0);
        std::int64_t* numbers[] = {&g.score, &g.wave, &g.seconds, &g.taps, &g.hits, &g.bonus, &g.finalScore};
        for (int i = 0; i < 7; ++i) *numbers[i] = sqlite3_column_int64(st, i + 1);
        out.push_back(g);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

FormFields fieldsOf(const GamePost& g) {
    return {{"device_uid", g.deviceUid},        {"platform", g.platform},
            {"game_sid", "tarnhold"},           {"mode", "corvane"},
            {"level", std::to_string(g.level)}, {"score", std::to_string(g.score)},
            {"wave", std::to_string(g.wave)},   {"seconds", std::to_string(g.seconds)},
            {"taps", std::to_string(g.taps)},   {"hits", std::to_string(g.hits)},
            {"bonus", std::to_string(g.bonus)}, {"final_score", std::to_string(g.finalScore)}};
}

TEST(ServiceBotGames, EveryGameTheBotPlaysIsStoredAndItsForgeriesAreRefused) {
    const std::filesystem::path program = std::filesystem::path(TARNHOLD_BIN_DIR) / "tarnhold";
    if (!std::filesystem::exists(program)) GTEST_SKIP() << "the game program is not built";
    TestDatabase db(EngineKind::Sqlite);
    auto storage = db.open();
    ASSERT_NE(storage, nullptr);
    ServiceConfig config;
    config.devicePostsPerMinute = config.addressPostsPerMinute = 0;
    RunningService service(*storage, config);

    // Each run plays its level over and over for a few minutes of game time.
    const struct {
        int scene;
        const char* skill;
    } runs[] = {{2, "0.2"}, {3, "0.9"}, {4, "0.5"}, {5, "0.7"}, {6, "1.0"}, {7, "0.3"}, {7, "0.9"}, {8, "0.6"}};
    TempDir dir("tarnhold-bot-games-");
    std::vector<std::future<int>> running;
    for (std::size_t i = 0; i < std::size(runs); ++i) {
        const auto run = dir / std::to_string(i);
        const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + program.string() +
                                " --headless --autoplay=" + runs[i].skill + " --autoplay-restart --scene " +
                                std::to_string(runs[i].scene) + " --fixed-dt 0.016 --seed " + std::to_string(i + 1) +
                                " --frames 12000 --save-dir " + (run / "save").string() +
                                " --set service.baseUrl=" + service.baseUrl() + " > " + run.string() + ".txt 2>&1";
        running.push_back(std::async(std::launch::async, [cmd] { return std::system(cmd.c_str()); }));
    }
    for (auto& r : running) EXPECT_EQ(r.get(), 0) << "a game run failed (see its output)";

    int posts = 0;
    for (const auto& line : service.logLines()) {
        if (line.find(" POST /service/corvaneGame ") == std::string::npos) continue;
        ++posts;
        EXPECT_NE(line.find(" POST /service/corvaneGame 200 "), std::string::npos) << "refused: " << line;
    }
    const std::vector<GamePost> games = storedGames(db.url().substr(7));
    EXPECT_EQ(static_cast<int>(games.size()), posts);
    // Every run ends at least one game within its frames.
    std::map<int, int> perLevel, withBonus;
    for (const GamePost& g : games) {
        ++perLevel[g.level];
        withBonus[g.level] += g.bonus != 0;
    }
    for (const auto& run : runs) EXPECT_GT(perLevel[run.scene], 0) << "no game of level " << run.scene;

    // How near the bound the real games came, per level; and the same games
    // a point past the bound, or with a bonus out of their time, are refused.
    std::map<int, double> nearest;
    for (const GamePost& g : games) {
        EXPECT_TRUE(readGamePost(fieldsOf(g), nullptr)) << "level " << g.level << " score " << g.score;
        nearest[g.level] = std::max(nearest[g.level], static_cast<double>(g.score) / static_cast<double>(maxScore(g)));
        GamePost forged = g;
        forged.score = maxScore(g) + 1;
        forged.finalScore = forged.score + forged.bonus;
        EXPECT_FALSE(readGamePost(fieldsOf(forged), nullptr)) << "level " << g.level;
        forged = g;
        // A win bonus a few points more than the game's time gives (the window
        // is 12 wide); a game without one given far more than any win gives.
        forged.bonus = g.bonus != 0 ? g.bonus + 13 : 100000;
        forged.finalScore = forged.score + forged.bonus;
        EXPECT_FALSE(readGamePost(fieldsOf(forged), nullptr)) << "level " << g.level << " bonus " << g.bonus;
    }
    for (const auto& [level, ratio] : nearest) {
        std::printf("level %d: %d games (%d with a win bonus), score at most %.1f %% of the bound\n", level,
                    perLevel[level], withBonus[level], 100 * ratio);
    }
}

}  // namespace
}  // namespace th::service::test
