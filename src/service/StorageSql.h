// The statements both engines run, in a form both accept: parameters are
// $1, $2, ... (the SQLite engine binds each by its name), and nothing is
// spliced into the text.
#pragma once

namespace th::service::sql {

inline constexpr const char* kNameOwner = "SELECT device_uid FROM users WHERE username_key = $1";
inline constexpr const char* kDeviceName = "SELECT username FROM users WHERE device_uid = $1";
// $1 device, $2 platform, $3 name, $4 key
inline constexpr const char* kUpsertUser =
    "INSERT INTO users (device_uid, platform, username, username_key) VALUES ($1, $2, $3, $4)"
    " ON CONFLICT (device_uid) DO UPDATE SET platform = excluded.platform, username = excluded.username,"
    " username_key = excluded.username_key, updated_at = CURRENT_TIMESTAMP";
// $1 level, $2 limit. The name is the device's registered one, '' when it
// has none (whatever name its games carried).
#define TH_BOARD_FROM(TABLE)                                                                                       \
    "SELECT b.device_uid, COALESCE(u.username, ''), g.platform, g.hits, g.taps, g.wave, g.seconds, b.final_score," \
    " g.verify_state FROM " TABLE                                                                                  \
    " b JOIN games g ON g.id = b.game_id"                                                                          \
    " LEFT JOIN users u ON u.device_uid = b.device_uid"                                                            \
    " WHERE b.level = $1 ORDER BY b.final_score DESC, b.game_id ASC LIMIT $2"
// best_scores holds each device's best game that may be shown (unrecorded
// or verified), best_verified its best verified one.
inline constexpr const char* kBoard = TH_BOARD_FROM("best_scores");
inline constexpr const char* kVerifiedBoard = TH_BOARD_FROM("best_verified");
#undef TH_BOARD_FROM
// $1 device, $2 game identifier: the game stored before, if any.
inline constexpr const char* kStoredGame = "SELECT id FROM games WHERE device_uid = $1 AND client_game_id = $2";
inline constexpr const char* kReachable = "SELECT 1";
inline constexpr const char* kCountUsers = "SELECT count(*) FROM users";
inline constexpr const char* kCountGames = "SELECT count(*) FROM games";
inline constexpr const char* kSchemaVersion = "SELECT COALESCE(max(version), 0) FROM schema_migrations";
inline constexpr const char* kRecordMigration = "INSERT INTO schema_migrations (version, description) VALUES ($1, $2)";

// --- the verification queue ---------------------------------------------------
// The two engines differ only in the clock (milliseconds since 1970 on the
// database's own clock, so that verifiers on machines whose clocks differ
// agree on when a lease ends) and in how a claim keeps others off the row:
// PostgreSQL skips rows other claims have locked, SQLite runs the claim in
// the one write transaction the file allows at a time.
#define TH_SQLITE_NOW "CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)"
#define TH_POSTGRES_NOW "CAST(extract(epoch FROM clock_timestamp()) * 1000 AS BIGINT)"
// $1 version, $2 data, $3 lowest priority, $4 lease in milliseconds, $5 the
// claim's token. Returns the job's game, record and count of claims.
#define TH_CLAIM_JOB(NOW, LOCK)                                                                             \
    "UPDATE verify_jobs SET lease_until = " NOW                                                             \
    " + $4, token = $5, attempts = attempts + 1"                                                            \
    " WHERE game_id = (SELECT game_id FROM verify_jobs WHERE version = $1 AND data = $2 AND priority >= $3" \
    " AND lease_until < " NOW " ORDER BY priority DESC, game_id LIMIT 1" LOCK                               \
    ")"                                                                                                     \
    " RETURNING game_id, record, attempts"
inline constexpr const char* kClaimJobSqlite = TH_CLAIM_JOB(TH_SQLITE_NOW, "");
inline constexpr const char* kClaimJobPostgres = TH_CLAIM_JOB(TH_POSTGRES_NOW, " FOR UPDATE SKIP LOCKED");
#undef TH_CLAIM_JOB
#undef TH_SQLITE_NOW
#undef TH_POSTGRES_NOW
// $1 game id: what was posted with the job.
inline constexpr const char* kJobGame =
    "SELECT device_uid, platform, level, score, wave, seconds, taps, hits, bonus, final_score FROM games WHERE id = $1";
// $1 version, $2 data
inline constexpr const char* kQueuedJobs = "SELECT count(*) FROM verify_jobs WHERE version = $1 AND data = $2";
// $1 game id
inline constexpr const char* kGameState = "SELECT verify_state, COALESCE(refusal, '') FROM games WHERE id = $1";
// The priority of a recorded game of final score SCORE on level LEVEL: 1
// when it would enter the level's top 100 of verified games (there are
// fewer than 100, or it beats the 100th), else 0.
#define TH_JOB_PRIORITY(SCORE, LEVEL)                                                            \
    "CASE WHEN " SCORE " > COALESCE((SELECT final_score FROM best_verified WHERE level = " LEVEL \
    " ORDER BY final_score DESC, game_id LIMIT 1 OFFSET 99), -2147483649) THEN 1 ELSE 0 END"
// $1 game id, $2 the claim's token: the job leaves the queue when the
// claim is still the job's.
inline constexpr const char* kFinishJob = "DELETE FROM verify_jobs WHERE game_id = $1 AND token = $2";

}  // namespace th::service::sql
