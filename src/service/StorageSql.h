// The statements both engines run, in a form both accept: parameters are
// $1, $2, ... numbered in order of first use (SQLite numbers named
// parameters that way too), and nothing is spliced into the text.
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
inline constexpr const char* kBoard =
    "SELECT b.device_uid, COALESCE(u.username, ''), g.platform, g.hits, g.taps, g.wave, g.seconds, b.final_score"
    " FROM best_scores b JOIN games g ON g.id = b.game_id LEFT JOIN users u ON u.device_uid = b.device_uid"
    " WHERE b.level = $1 ORDER BY b.final_score DESC, b.game_id ASC LIMIT $2";
// $1 device, $2 game identifier: the game stored before, if any.
inline constexpr const char* kStoredGame = "SELECT id FROM games WHERE device_uid = $1 AND client_game_id = $2";
inline constexpr const char* kReachable = "SELECT 1";
inline constexpr const char* kCountUsers = "SELECT count(*) FROM users";
inline constexpr const char* kCountGames = "SELECT count(*) FROM games";
inline constexpr const char* kSchemaVersion = "SELECT COALESCE(max(version), 0) FROM schema_migrations";
inline constexpr const char* kRecordMigration = "INSERT INTO schema_migrations (version, description) VALUES ($1, $2)";

}  // namespace th::service::sql
