// The database schema as a list of versioned steps. A database records the
// steps it has had in `schema_migrations`; opening it applies the missing
// ones in order, each inside the same transaction as its record. Steps are
// only ever appended: a released step never changes.
#pragma once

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

}  // namespace th::service
