// Real games for the verifier's tests: the game program plays a level
// headless with the autoplay bot, records its input (--record-input) and
// posts the finished game to a service in this process; the record comes
// back with the header members a client adds (version, data), the game with
// the numbers the service stored.
#pragma once

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "TempDir.h"
#include "service/ServiceTestSupport.h"
#include "app/verify/Verifier.h"
#include "platform/resources/DataFingerprint.h"
#include "service/GameRecord.h"

namespace th::verify::test {

using th::test::TempDir;

struct PlayedGame {
    std::string record;        // JSON lines, header with version and data
    service::GamePost posted;  // as stored from the game's own post
    std::string postedRecord;  // the record field the game itself posted ("" when it sent none)
};

/// The first game the service stored in the SQLite file at `path`.
inline service::GamePost firstStoredGame(const std::string& path) {
    service::GamePost g;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT device_uid, level, score, wave, seconds, taps, hits, bonus, final_score FROM games"
                       " ORDER BY id LIMIT 1",
                       -1, &st, nullptr);
    if (st && sqlite3_step(st) == SQLITE_ROW) {
        g.deviceUid = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        g.platform = "Linux";
        g.level = sqlite3_column_int(st, 1);
        std::int64_t* numbers[] = {&g.score, &g.wave, &g.seconds, &g.taps, &g.hits, &g.bonus, &g.finalScore};
        for (int i = 0; i < 7; ++i) *numbers[i] = sqlite3_column_int64(st, i + 2);
    } else {
        ADD_FAILURE() << "the game posted no game to " << path;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return g;
}

/// Adds the members a client puts in the header: this build's version and
/// data fingerprint.
inline std::string withClientHeader(const std::string& recorded) {
    const std::size_t end = recorded.find('\n');
    auto header = nlohmann::json::parse(recorded.substr(0, end));
    header["version"] = Verifier::version();
    header["data"] = dataFingerprint(TARNHOLD_DATA_DIR);
    return header.dump() + recorded.substr(end);
}

/// Plays `scene` with the bot of `skill`, seeded with `seed`, for `frames`
/// frames: its first game ends within them (the bot starts the next one, so
/// that the finished game's post has time to arrive).
inline PlayedGame playGame(int scene, std::uint64_t seed, int frames, const char* skill = "0.6") {
    using namespace th::service;
    using namespace th::service::test;
    PlayedGame out;
    TempDir dir("tarnhold-recorded-");
    TestDatabase db(EngineKind::Sqlite);
    auto storage = db.open();
    if (!storage) return out;
    ServiceConfig config;
    config.devicePostsPerMinute = config.addressPostsPerMinute = 0;
    RunningService service(*storage, config);
    const std::string program = std::string(TARNHOLD_BIN_DIR) + "/tarnhold";
    const std::string cmd =
        "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + program + " --headless --autoplay=" + skill +
        " --autoplay-restart --frames " + std::to_string(frames) + " --scene " + std::to_string(scene) +
        " --fixed-dt 0.016666 --seed " + std::to_string(seed) + " --save-dir " + (dir / "save").string() +
        " --record-input " + (dir / "record.jsonl").string() + " --set service.baseUrl=" + service.baseUrl() + " > " +
        (dir / "out.txt").string() + " 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "the game run failed: " << (dir / "out.txt").string();
    std::ifstream in(dir / "record.jsonl", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    out.record = withClientHeader(text.str());
    out.posted = firstStoredGame(db.url().substr(7));
    VerifyJob job;
    if (storage->claimJob(Verifier::version(), dataFingerprint(TARNHOLD_DATA_DIR), 0, 60000, &job) ==
        ClaimResult::Claimed)
        out.postedRecord = job.record;
    return out;
}

/// A record as the client posts it.
inline std::string recordField(const std::string& text) { return service::encodeBase64(service::gzipText(text)); }

}  // namespace th::verify::test
