/*
 * Picks the engine by the form of the URL and, for SQLite, works out the file path.
 */
#include "service/Storage.h"

#include <cstdlib>

namespace th::service {

std::string defaultSqlitePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    // The XDG rules say to ignore relative paths, so only an absolute one counts.
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.local/share";
    }
    return base + "/tarnhold/service.sqlite3";
}

std::unique_ptr<Storage> openStorage(const StorageOptions& options, std::string* error) {
    const std::string& url = options.url;
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
        return openPostgresStorage(options, error);
    if (!options.readUrl.empty()) {
        if (error) *error = "--db-read needs a PostgreSQL --db";
        return nullptr;
    }
    std::string path = url;
    // "sqlite:a.db" becomes "a.db"; a bare "sqlite:" leaves nothing and gets the default path.
    if (path.rfind("sqlite:", 0) == 0) path = path.substr(7);
    if (path.empty()) path = defaultSqlitePath();
    return openSqliteStorage(path, options.sqliteFullSync, error);
}

}  // namespace th::service
