/*
 * Holds the SQL that builds the service's database, written once for SQLite and once for
 * PostgreSQL, and the routine that runs whatever part a database still lacks. The list in
 * migrations() is the single source: its last entry defines the newest known version, which
 * schemaTooNew() compares with the version a database reports. migrateSchema() walks the list
 * between begin() and COMMIT, and reaches the engine only through MigrationTarget, so no engine
 * API appears here. Each failure leaves through one rollback path that also delivers the reason.
 */
#include "service/Migrations.h"

namespace th::service {

// The entries must stay in ascending version order: latestSchemaVersion() reads only the last one,
// and migrateSchema() runs them in list order. The list is built on the first call and lives until
// the program ends, so the returned reference stays valid.
const std::vector<Migration>& migrations() {
    // Each entry is version, description, SQLite text, PostgreSQL text. The two texts have the
    // same type, so swapping them would still compile. PostgreSQL's INTEGER has 32 bits where
    // SQLite's holds 64, hence BIGINT there for scores and ids. Within a step, games comes before
    // the tables that reference it. A NOT NULL column added to an existing table needs its
    // DEFAULT, because rows may already be there. The board indexes end in game_id, so equal
    // scores within a level are ordered by lower id first.
    static const std::vector<Migration> steps = {
        {1, "users, games and each device's best game per level",
         // SQLite
         "CREATE TABLE users ("
         " device_uid TEXT PRIMARY KEY,"
         " platform TEXT NOT NULL,"
         " username TEXT NOT NULL,"
         " username_key TEXT NOT NULL UNIQUE,"
         " updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')));"
         "CREATE TABLE games ("
         " id INTEGER PRIMARY KEY AUTOINCREMENT,"
         " device_uid TEXT NOT NULL,"
         " username TEXT NOT NULL,"
         " platform TEXT NOT NULL,"
         " level INTEGER NOT NULL,"
         " score INTEGER NOT NULL, wave INTEGER NOT NULL, seconds INTEGER NOT NULL,"
         " taps INTEGER NOT NULL, hits INTEGER NOT NULL, bonus INTEGER NOT NULL, final_score INTEGER NOT NULL,"
         " created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')));"
         "CREATE INDEX games_by_device ON games (device_uid);"
         "CREATE TABLE best_scores ("
         " level INTEGER NOT NULL,"
         " device_uid TEXT NOT NULL,"
         " final_score INTEGER NOT NULL,"
         " game_id INTEGER NOT NULL REFERENCES games (id),"
         " PRIMARY KEY (level, device_uid));"
         "CREATE INDEX best_scores_board ON best_scores (level, final_score DESC, game_id);",
         // PostgreSQL
         "CREATE TABLE users ("
         " device_uid TEXT PRIMARY KEY,"
         " platform TEXT NOT NULL,"
         " username TEXT NOT NULL,"
         " username_key TEXT NOT NULL UNIQUE,"
         " updated_at TIMESTAMPTZ NOT NULL DEFAULT now());"
         "CREATE TABLE games ("
         " id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
         " device_uid TEXT NOT NULL,"
         " username TEXT NOT NULL,"
         " platform TEXT NOT NULL,"
         " level INTEGER NOT NULL,"
         " score BIGINT NOT NULL, wave BIGINT NOT NULL, seconds BIGINT NOT NULL,"
         " taps BIGINT NOT NULL, hits BIGINT NOT NULL, bonus BIGINT NOT NULL, final_score BIGINT NOT NULL,"
         " created_at TIMESTAMPTZ NOT NULL DEFAULT now());"
         "CREATE INDEX games_by_device ON games (device_uid);"
         "CREATE TABLE best_scores ("
         " level INTEGER NOT NULL,"
         " device_uid TEXT NOT NULL,"
         " final_score BIGINT NOT NULL,"
         " game_id BIGINT NOT NULL REFERENCES games (id),"
         " PRIMARY KEY (level, device_uid));"
         "CREATE INDEX best_scores_board ON best_scores (level, final_score DESC, game_id);"},
        // A game the client names is stored once per device: a retried post
        // finds it. Games without one (older clients) are not affected: no
        // two NULLs clash. The index leads with the device, so it replaces
        // the device's own index (one index less to write per game).
        {2, "games carry the client's game identifier, unique per device",
         // SQLite
         "ALTER TABLE games ADD COLUMN client_game_id TEXT;"
         "CREATE UNIQUE INDEX games_by_client_id ON games (device_uid, client_game_id);"
         "DROP INDEX games_by_device;",
         // PostgreSQL
         "ALTER TABLE games ADD COLUMN client_game_id TEXT;"
         "CREATE UNIQUE INDEX games_by_client_id ON games (device_uid, client_game_id);"
         "DROP INDEX games_by_device;"},
        // Games carry their record's place in the replay check. A recorded
        // game waits in verify_jobs (its record beside it, so that the
        // games table stays narrow) until a verifier takes it; a claim is
        // a lease that ends (lease_until, milliseconds since 1970 on the
        // database's clock), so a verifier that dies returns its job.
        // best_verified is the board of verified games alone.
        {3, "games carry their verification; the verification queue; the board of verified games",
         // SQLite
         "ALTER TABLE games ADD COLUMN verify_state INTEGER NOT NULL DEFAULT 0;"
         "ALTER TABLE games ADD COLUMN refusal TEXT;"
         "CREATE TABLE verify_jobs ("
         " game_id INTEGER PRIMARY KEY REFERENCES games (id),"
         " version TEXT NOT NULL,"
         " data TEXT NOT NULL,"
         " priority INTEGER NOT NULL,"
         " lease_until INTEGER NOT NULL DEFAULT 0,"
         " token TEXT NOT NULL DEFAULT '',"
         " attempts INTEGER NOT NULL DEFAULT 0,"
         " record TEXT NOT NULL);"
         "CREATE INDEX verify_jobs_next ON verify_jobs (version, data, priority DESC, game_id);"
         "CREATE TABLE best_verified ("
         " level INTEGER NOT NULL,"
         " device_uid TEXT NOT NULL,"
         " final_score INTEGER NOT NULL,"
         " game_id INTEGER NOT NULL REFERENCES games (id),"
         " PRIMARY KEY (level, device_uid));"
         "CREATE INDEX best_verified_board ON best_verified (level, final_score DESC, game_id);",
         // PostgreSQL
         "ALTER TABLE games ADD COLUMN verify_state INTEGER NOT NULL DEFAULT 0;"
         "ALTER TABLE games ADD COLUMN refusal TEXT;"
         "CREATE TABLE verify_jobs ("
         " game_id BIGINT PRIMARY KEY REFERENCES games (id),"
         " version TEXT NOT NULL,"
         " data TEXT NOT NULL,"
         " priority INTEGER NOT NULL,"
         " lease_until BIGINT NOT NULL DEFAULT 0,"
         " token TEXT NOT NULL DEFAULT '',"
         " attempts INTEGER NOT NULL DEFAULT 0,"
         " record TEXT NOT NULL);"
         "CREATE INDEX verify_jobs_next ON verify_jobs (version, data, priority DESC, game_id);"
         "CREATE TABLE best_verified ("
         " level INTEGER NOT NULL,"
         " device_uid TEXT NOT NULL,"
         " final_score BIGINT NOT NULL,"
         " game_id BIGINT NOT NULL REFERENCES games (id),"
         " PRIMARY KEY (level, device_uid));"
         "CREATE INDEX best_verified_board ON best_verified (level, final_score DESC, game_id);"},
    };
    return steps;
}

std::string schemaTooNew(int current) {
    // With step 3 as the last, versions up to 3 give "" and version 4 gives the message. An older
    // database passes, since migrateSchema() can bring it forward.
    if (current <= latestSchemaVersion()) return "";
    return "the database is at schema version " + std::to_string(current) + ", newer than this program's " +
           std::to_string(latestSchemaVersion()) + "; run a newer tarnhold-service";
}

// Calling back() on an empty vector is undefined, so an empty list counts as version 0.
int latestSchemaVersion() { return migrations().empty() ? 0 : migrations().back().version; }

// `error` may be null, which drops the reason; on success it is left untouched.
bool migrateSchema(MigrationTarget& db, std::string* error) {
    // The result of ROLLBACK is ignored, so the caller gets the first failure and not one from the
    // cleanup.
    auto refuse = [&](std::string why) {
        db.execute("ROLLBACK");
        if (error) *error = std::move(why);
        return false;
    };
    // The message is put together before refuse() runs, so lastError() is read ahead of the
    // ROLLBACK, which could replace it.
    auto fail = [&](const std::string& what) { return refuse(what + ": " + db.lastError()); };
    // begin() comes first so that the version is read under its lock: an instance that had to wait
    // then sees the steps the other one committed and does not run them again.
    if (std::string what = db.begin(); !what.empty()) return fail(what);
    // Must precede schemaVersion(), as a new database has no table to read from yet.
    if (!db.execute(kCreateMigrationsTable)) return fail("cannot create schema_migrations");
    const std::optional<int> current = db.schemaVersion();
    if (!current) return fail("cannot read the schema version");
    // Uses refuse() and not fail(): no engine call has failed here, so lastError() has nothing to
    // add.
    if (std::string tooNew = schemaTooNew(*current); !tooNew.empty()) return refuse(tooNew);
    for (const Migration& m : migrations()) {
        // A database at version 1 skips step 1 and runs 2 and 3; one at version 3 runs none and
        // goes straight to COMMIT.
        if (m.version <= *current) continue;
        if (!db.execute(db.dialect(m))) return fail("schema step " + std::to_string(m.version) + " failed");
        // The record shares the step's transaction, so neither is kept without the other. If step
        // 3 fails, a step 2 applied in the same call is undone too, and the next start begins
        // again from version 1.
        if (!db.record(m)) return fail("cannot record schema step " + std::to_string(m.version));
    }
    // A failed COMMIT can leave the transaction open, as SQLite does when the database is busy, so
    // this path also ends in the ROLLBACK.
    if (!db.execute("COMMIT")) return fail("cannot commit the schema");
    return true;
}

}  // namespace th::service
