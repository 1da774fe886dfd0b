// The database schema as a list of versioned steps. A database records the
// steps it has had in `schema_migrations`; opening it applies the missing
// ones in order, each inside the same transaction as its record. Steps are
// only ever appended: a released step never changes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace th::service {

struct Migration {
    int version;              // 1, 2, ... in order
    const char* description;  // one line for the operator
    const char* sqlite;       // the step in SQLite's dialect
    const char* postgres;     // the same step in PostgreSQL's dialect
};

const std::vector<Migration>& migrations();

/// The version of the last step this program knows.
int latestSchemaVersion();

/// The refusal for a database that a newer program has migrated past the
/// last step this one knows; "" when `current` is one this program can use.
std::string schemaTooNew(int current);

/// Creates the table of applied steps when missing (both dialects accept it).
inline constexpr const char* kCreateMigrationsTable =
    "CREATE TABLE IF NOT EXISTS schema_migrations ("
    " version INTEGER PRIMARY KEY,"
    " description TEXT NOT NULL)";

/// One database connection as the migration routine drives it; each engine
/// supplies its own. Every call reports failure by its result, the reason
/// from lastError().
class MigrationTarget {
public:
    virtual ~MigrationTarget() = default;
    /// Opens the transaction and takes the lock that makes instances starting
    /// together take turns; "" on success, else what failed ("cannot lock
    /// the database").
    virtual std::string begin() = 0;
    /// Runs `sql`, which may hold several statements.
    virtual bool execute(const char* sql) = 0;
    /// The highest step recorded; nullopt when it cannot be read.
    virtual std::optional<int> schemaVersion() = 0;
    /// Records `step` as applied.
    virtual bool record(const Migration& step) = 0;
    /// The text of `step` in this engine's dialect.
    virtual const char* dialect(const Migration& step) const = 0;
    /// The engine's message for the last failure.
    virtual std::string lastError() const = 0;
};

/// Brings the database up to latestSchemaVersion() in one transaction:
/// creates the table of steps, refuses a database a newer program has
/// migrated, then applies and records each missing step in order. On failure
/// everything is rolled back and false is returned with the reason in `error`.
bool migrateSchema(MigrationTarget& db, std::string* error);

}  // namespace th::service
