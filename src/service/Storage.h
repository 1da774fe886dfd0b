// Where the game service keeps user names and games: one interface, two
// engines (SQLite in a local file, PostgreSQL for several instances).
// Every call is safe from many threads at once; every value reaches the
// database through a bound parameter of a prepared statement. A call that
// returns Stored has been committed durably before it returns. No call
// waits for a database that has stopped answering for longer than the
// engine's time-out.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/ServiceRules.h"

namespace th::service {

enum class StoreResult {
    Stored,         // committed
    AlreadyStored,  // a game of this device and game identifier was stored before; nothing more is
    NameTaken,      // the user name belongs to another device
    Failed,         // the database could not be reached in time or refused the write
};

/// One row of a level's board: a player's best game.
struct BoardRow {
    std::string deviceUid;
    std::string username;  // the device's registered name; "" when it has none
    std::string platform;
    std::int64_t hits = 0, taps = 0, wave = 0, seconds = 0, finalScore = 0;
    bool verified = false;  // a verifier reproduced the game from its record
};

/// A game's record claimed from the verification queue by one verifier.
struct VerifyJob {
    std::int64_t gameId = 0;
    std::string token;   // names this claim; a finish with another claim's token is refused
    int attempts = 0;    // claims of this job so far, this one included
    std::string record;  // the posted record field (base64 of gzip)
    GamePost game;       // the numbers posted with it
};

/// How a verifier's claim went.
enum class ClaimResult {
    Claimed,  // the job is the caller's until its lease ends
    Empty,    // no job of that version and data is free now
    Failed,   // the database could not be reached in time
};

struct StorageCounts {
    std::int64_t users = 0, games = 0;
};

class Storage {
public:
    virtual ~Storage() = default;

    /// Gives `device` the user name `name` (replacing its earlier one);
    /// NameTaken when another device holds a name with the same key.
    virtual StoreResult registerName(const std::string& device, const std::string& platform, const Username& name) = 0;
    /// The user name of `device`; nullopt when it has none. `failed` is set
    /// when the database could not answer.
    virtual std::optional<std::string> lookupName(const std::string& device, bool* failed) = 0;
    /// Stores a checked game under its device and updates the device's best
    /// for its level, whatever name the game carries. A game with a game
    /// identifier is stored once: AlreadyStored when that device's game of
    /// that identifier is there already.
    virtual StoreResult storeGame(const GamePost& game) = 0;
    /// The board of `level`: each device's best final score (its earliest
    /// game of that score), best first, ties in the order they were reached.
    /// nullopt when the database could not answer.
    virtual std::optional<std::vector<BoardRow>> board(int level, int limit) = 0;
    /// The board of `level` drawn from verified games only.
    virtual std::optional<std::vector<BoardRow>> verifiedBoard(int level, int limit) = 0;

    /// Takes the next free job of the queue whose record needs `version` and
    /// `data`, of priority `minPriority` or more (1: the game would enter its
    /// level's top 100 when posted; 0: any other), the highest priority
    /// first, then the oldest. The job is the caller's for `leaseMillis`:
    /// once that has passed without a finish, another claim may take it (a
    /// verifier killed mid-job loses nothing). No two claims ever hold one
    /// job at once.
    virtual ClaimResult claimJob(const std::string& version, const std::string& data, int minPriority, int leaseMillis,
                                 VerifyJob* job) = 0;
    /// Ends a claimed job: the game becomes Verified (its board entries are
    /// updated) or Refused with `reason`. False when the claim was lost (its
    /// lease ended and another claim took the job) or the database failed;
    /// nothing is changed then.
    virtual bool finishJob(const VerifyJob& job, bool verified, const std::string& reason) = 0;
    /// Jobs in the queue for `version` and `data`, claimed or not; nullopt
    /// when the database could not answer.
    virtual std::optional<std::int64_t> queuedJobs(const std::string& version, const std::string& data) = 0;
    /// Where game `gameId` stands, with its refusal; nullopt when there is
    /// no such game or the database could not answer (for tests and the
    /// operator).
    virtual std::optional<std::pair<VerifyState, std::string>> gameState(std::int64_t gameId) = 0;
    /// How many users and games are stored (for tests and the operator).
    virtual std::optional<StorageCounts> counts() = 0;
    /// The schema version the database is at.
    virtual int schemaVersion() = 0;
    /// Whether the database answers a trivial query now; returns within
    /// about a second however the database fails. Cheap enough for a health
    /// check every second.
    virtual bool reachable() = 0;
};

struct StorageOptions {
    std::string url;              // "postgresql://..." / "postgres://...", or "sqlite:PATH" / a file path
    std::string readUrl;          // PostgreSQL only: a read replica for the board ("" = the primary)
    int connections = 16;         // PostgreSQL connections per instance (each of primary and replica)
    bool sqliteFullSync = false;  // SQLite: true = a commit survives power loss too (each waits for the disk);
                                  // false = it survives any crash of the service, not of the machine
    int timeoutMillis = 4000;     // PostgreSQL: a call that gets no answer within this (waiting for a
                                  // connection, connecting, the statement) returns Failed
};

/// The SQLite file used when --db is not given:
/// $XDG_DATA_HOME/tarnhold/service.sqlite3 (or ~/.local/share/tarnhold/...).
std::string defaultSqlitePath();

/// Opens the database named by `options.url`, brings its schema up to date
/// (versioned migrations, each applied once, in order) and prepares its
/// statements. nullptr with a message in `error` when that fails.
std::unique_ptr<Storage> openStorage(const StorageOptions& options, std::string* error);

std::unique_ptr<Storage> openSqliteStorage(const std::string& path, bool fullSync, std::string* error);
std::unique_ptr<Storage> openPostgresStorage(const StorageOptions& options, std::string* error);

}  // namespace th::service
