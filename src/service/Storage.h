// Where the game service keeps user names and games: one interface, two
// engines (SQLite in a local file, PostgreSQL for several instances).
// Every call is safe from many threads at once; every value reaches the
// database through a bound parameter of a prepared statement. A call that
// returns Stored has been committed durably before it returns.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/ServiceRules.h"

namespace th::service {

enum class StoreResult {
    Stored,     // committed
    NameTaken,  // the user name belongs to another device
    Failed,     // the database could not be reached or refused the write
};

/// One row of a level's board: a player's best game.
struct BoardRow {
    std::string username;
    std::string platform;
    std::int64_t hits = 0, taps = 0, wave = 0, seconds = 0, finalScore = 0;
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
    /// Stores a checked game and updates the device's best for its level.
    /// A device without a registered name posts under the name it sends;
    /// NameTaken (nothing stored) when another device has registered it.
    virtual StoreResult storeGame(const GamePost& game) = 0;
    /// The board of `level`: each device's best final score (its earliest
    /// game of that score), best first, ties in the order they were reached.
    /// nullopt when the database could not answer.
    virtual std::optional<std::vector<BoardRow>> board(int level, int limit) = 0;
    /// How many users and games are stored (for tests and the operator).
    virtual std::optional<StorageCounts> counts() = 0;
    /// The schema version the database is at.
    virtual int schemaVersion() = 0;
    /// Whether the database answers a trivial query now; bounded in time and
    /// safe from any thread (the health probe calls it every second).
    virtual bool reachable() = 0;
};

struct StorageOptions {
    std::string url;              // "postgresql://..." / "postgres://...", or "sqlite:PATH" / a file path
    std::string readUrl;          // PostgreSQL only: a read replica for the board ("" = the primary)
    int connections = 16;         // PostgreSQL connections per instance (each of primary and replica)
    bool sqliteFullSync = false;  // SQLite: true = a commit survives power loss too (each waits for the disk);
                                  // false = it survives any crash of the service, not of the machine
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
