// PostgreSQL engine: a pool of connections per service instance, each with
// its statements prepared once. Posted games queue up and a few writer
// connections store each batch as one statement (data-modifying WITH
// clauses over arrays, GroupCommit.h): one round trip and one wait for the
// server's disk serve many posts. Board reads can go to a read replica.
#include <libpq-fe.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>

#include "service/GroupCommit.h"
#include "service/Migrations.h"
#include "service/Storage.h"
#include "service/StorageSql.h"

namespace th::service {
namespace {

constexpr const char* kUniqueViolation = "23505";
constexpr long long kMigrationLock = 0x7461726e;  // advisory lock held while one instance migrates

// $1 device, $2 name, $3 key, $4 platform, $5 level, $6.. $12 numbers.
// Stores nothing (and returns no row) when the device has no registered name
// and another device has registered the posted one.
constexpr const char* kStoreGame =
    "WITH clash AS ("
    "  SELECT 1 FROM users o WHERE o.username_key = $3 AND o.device_uid <> $1"
    "  AND NOT EXISTS (SELECT 1 FROM users m WHERE m.device_uid = $1)),"
    " g AS ("
    "  INSERT INTO games (device_uid, username, platform, level, score, wave, seconds, taps, hits, bonus, final_score)"
    "  SELECT $1::text, $2::text, $4::text, $5::integer, $6::bigint, $7::bigint, $8::bigint, $9::bigint, $10::bigint,"
    "  $11::bigint, $12::bigint WHERE NOT EXISTS (SELECT 1 FROM clash)"
    "  RETURNING id, level, device_uid, final_score),"
    " b AS ("
    "  INSERT INTO best_scores (level, device_uid, final_score, game_id) SELECT level, device_uid, final_score, id FROM g"
    "  ON CONFLICT (level, device_uid) DO UPDATE SET final_score = excluded.final_score, game_id = excluded.game_id"
    "  WHERE excluded.final_score > best_scores.final_score)"
    " SELECT id FROM g";

// A batch of games in one statement and one round trip: $1..$12 are arrays
// with one element per game, in the order of kStoreGame's parameters.
// Returns the ordinals (from 1) of the games stored; the others clashed
// with a name registered by another device. Of several games of one device
// and level in the batch, the best (then the first) competes for the board.
constexpr const char* kStoreGames =
    "WITH input AS ("
    "  SELECT * FROM unnest($1::text[], $2::text[], $3::text[], $4::text[], $5::integer[], $6::bigint[], $7::bigint[],"
    "   $8::bigint[], $9::bigint[], $10::bigint[], $11::bigint[], $12::bigint[]) WITH ORDINALITY"
    "   AS t(device_uid, username, username_key, platform, level, score, wave, seconds, taps, hits, bonus, final_score, n)),"
    " ok AS ("
    "  SELECT i.* FROM input i"
    "  WHERE EXISTS (SELECT 1 FROM users m WHERE m.device_uid = i.device_uid)"
    "  OR NOT EXISTS (SELECT 1 FROM users o WHERE o.username_key = i.username_key AND o.device_uid <> i.device_uid)),"
    " g AS ("
    "  INSERT INTO games (device_uid, username, platform, level, score, wave, seconds, taps, hits, bonus, final_score)"
    "  SELECT device_uid, username, platform, level, score, wave, seconds, taps, hits, bonus, final_score FROM ok ORDER BY n"
    "  RETURNING id, level, device_uid, final_score),"
    " best AS ("
    "  SELECT DISTINCT ON (level, device_uid) level, device_uid, final_score, id FROM g"
    "  ORDER BY level, device_uid, final_score DESC, id),"
    " b AS ("
    "  INSERT INTO best_scores (level, device_uid, final_score, game_id) SELECT level, device_uid, final_score, id FROM best"
    "  ON CONFLICT (level, device_uid) DO UPDATE SET final_score = excluded.final_score, game_id = excluded.game_id"
    "  WHERE excluded.final_score > best_scores.final_score)"
    " SELECT n FROM ok";

/// A PostgreSQL array literal of texts: every element quoted, with '"' and
/// '\\' escaped, so that no value can change the array's shape.
std::string arrayLiteral(const std::vector<std::string>& values) {
    std::string out = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += ',';
        out += '"';
        for (char c : values[i]) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

struct Statements {
    const char* name;
    const char* text;
};
constexpr Statements kStatements[] = {
    {"device_name", sql::kDeviceName},
    {"upsert_user", sql::kUpsertUser},
    {"store_game", kStoreGame},
    {"store_games", kStoreGames},
    {"board", sql::kBoard},
    {"count_users", sql::kCountUsers},
    {"count_games", sql::kCountGames},
    {"schema_version", sql::kSchemaVersion},
};

class Connection {
public:
    explicit Connection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
        // Notices ("already exists, skipping") are not for the operator's log.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
    }
    ~Connection() { PQfinish(conn_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool ok() const { return PQstatus(conn_) == CONNECTION_OK; }
    std::string error() const {
        std::string e = conn_ ? PQerrorMessage(conn_) : "out of memory";
        while (!e.empty() && (e.back() == '\n' || e.back() == ' ')) e.pop_back();
        return e;
    }
    bool prepare() {
        for (const auto& s : kStatements) {
            Result r(PQprepare(conn_, s.name, s.text, 0, nullptr), PQclear);
            if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) return false;
        }
        prepared_ = true;
        return true;
    }
    /// A connection that broke (the server restarted, a fail-over) is
    /// opened again and prepared again on its next use.
    bool healthy() {
        if (ok() && prepared_) return true;
        PQreset(conn_);
        prepared_ = false;
        return ok() && prepare();
    }
    /// Text without parameters, in the simple protocol (schema steps only).
    Result exec(const char* text) { return Result(PQexec(conn_, text), PQclear); }
    /// A one-off statement with bound parameters.
    Result runText(const char* text, const std::vector<std::string>& params) {
        std::vector<const char*> values;
        for (const auto& p : params) values.push_back(p.c_str());
        return Result(
            PQexecParams(conn_, text, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0),
            PQclear);
    }
    Result run(const char* statement, const std::vector<std::string>& params) {
        std::vector<const char*> values;
        for (const auto& p : params) values.push_back(p.c_str());
        return Result(
            PQexecPrepared(conn_, statement, static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0),
            PQclear);
    }

private:
    PGconn* conn_;
    bool prepared_ = false;
};

/// Connections to one server, lent out one request at a time.
class Pool {
public:
    Pool(std::string url, int size) : url_(std::move(url)), size_(size) {}

    /// Runs `work` on a connection; false when none could be had.
    bool with(const std::function<bool(Connection&)>& work) {
        std::unique_ptr<Connection> c;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [&] { return !free_.empty() || open_ < size_; });
            if (!free_.empty()) {
                c = std::move(free_.back());
                free_.pop_back();
            } else {
                ++open_;
            }
        }
        if (!c) c = std::make_unique<Connection>(url_);
        bool ok = c->healthy() && work(*c);
        {
            std::lock_guard lock(mutex_);
            free_.push_back(std::move(c));
        }
        cv_.notify_one();
        return ok;
    }

private:
    std::string url_;
    int size_;
    int open_ = 0;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::unique_ptr<Connection>> free_;
};

/// The schema steps on one connection. Instances starting together take
/// turns on an advisory lock; the later ones find the work done.
class PostgresMigration final : public MigrationTarget {
public:
    explicit PostgresMigration(Connection& c) : c_(c) {}
    std::string begin() override {
        if (!command("BEGIN")) return "cannot begin";
        if (!command("SELECT pg_advisory_xact_lock($1)", {std::to_string(kMigrationLock)}))
            return "cannot lock the schema";
        return "";
    }
    // A step holds several statements, which only the simple protocol takes.
    bool execute(const char* sql) override { return PQresultStatus(c_.exec(sql).get()) == PGRES_COMMAND_OK; }
    std::optional<int> schemaVersion() override {
        Result version = c_.runText(sql::kSchemaVersion, {});
        if (PQresultStatus(version.get()) != PGRES_TUPLES_OK) return std::nullopt;
        return std::atoi(PQgetvalue(version.get(), 0, 0));
    }
    bool record(const Migration& m) override {
        return command(sql::kRecordMigration, {std::to_string(m.version), m.description});
    }
    const char* dialect(const Migration& m) const override { return m.postgres; }
    std::string lastError() const override { return c_.error(); }

private:
    bool command(const char* text, const std::vector<std::string>& params = {}) {
        ExecStatusType s = PQresultStatus(c_.runText(text, params).get());
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }
    Connection& c_;
};

std::int64_t number(const PGresult* r, int row, int column) {
    return std::strtoll(PQgetvalue(r, row, column), nullptr, 10);
}

constexpr std::size_t kMaxBatch = 64;  // games per transaction at most
constexpr int kMaxWriters = 4;         // writer connections per instance: fewer, fuller batches

/// One game in a statement of its own (a transaction of its own too).
StoreResult storeOne(Connection& c, const GamePost& g) {
    Result r = c.run("store_game", {g.deviceUid, g.username.name, g.username.key, g.platform, std::to_string(g.level),
                                    std::to_string(g.score), std::to_string(g.wave), std::to_string(g.seconds),
                                    std::to_string(g.taps), std::to_string(g.hits), std::to_string(g.bonus),
                                    std::to_string(g.finalScore)});
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) return StoreResult::Failed;
    return PQntuples(r.get()) == 1 ? StoreResult::Stored : StoreResult::NameTaken;
}

std::vector<StoreResult> commitGames(Connection& c, const std::vector<const GamePost*>& batch) {
    std::vector<StoreResult> results(batch.size(), StoreResult::Failed);
    if (!c.healthy()) return results;
    if (batch.size() == 1) {
        results[0] = storeOne(c, *batch[0]);
        return results;
    }
    std::vector<std::vector<std::string>> columns(12);
    for (const GamePost* g : batch) {
        const std::string values[12] = {g->deviceUid,
                                        g->username.name,
                                        g->username.key,
                                        g->platform,
                                        std::to_string(g->level),
                                        std::to_string(g->score),
                                        std::to_string(g->wave),
                                        std::to_string(g->seconds),
                                        std::to_string(g->taps),
                                        std::to_string(g->hits),
                                        std::to_string(g->bonus),
                                        std::to_string(g->finalScore)};
        for (int k = 0; k < 12; ++k) columns[k].push_back(values[k]);
    }
    std::vector<std::string> params;
    for (const auto& column : columns) params.push_back(arrayLiteral(column));
    Result r = c.run("store_games", params);
    if (PQresultStatus(r.get()) == PGRES_TUPLES_OK) {
        std::fill(results.begin(), results.end(), StoreResult::NameTaken);
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            long n = std::strtol(PQgetvalue(r.get(), i, 0), nullptr, 10);
            if (n >= 1 && static_cast<std::size_t>(n) <= batch.size())
                results[static_cast<std::size_t>(n - 1)] = StoreResult::Stored;
        }
        return results;
    }
    // The batch failed as a whole (it is one statement, so nothing of it was
    // stored): the games go again one by one, so that only a failing one is refused.
    for (std::size_t i = 0; i < batch.size(); ++i)
        results[i] = c.healthy() ? storeOne(c, *batch[i]) : StoreResult::Failed;
    return results;
}

std::vector<std::unique_ptr<Connection>> writerConnections(const std::string& url, int count) {
    std::vector<std::unique_ptr<Connection>> out;
    for (int i = 0; i < count; ++i) out.push_back(std::make_unique<Connection>(url));
    return out;
}

class PostgresStorage final : public Storage {
public:
    PostgresStorage(const StorageOptions& o)
        : primary_(o.url, o.connections),
          replica_(o.readUrl.empty() ? nullptr : std::make_unique<Pool>(o.readUrl, o.connections)),
          games_(writerConnections(o.url, std::clamp(o.connections / 4, 1, kMaxWriters)), commitGames, kMaxBatch) {}

    StoreResult registerName(const std::string& device, const std::string& platform, const Username& name) override {
        StoreResult out = StoreResult::Failed;
        primary_.with([&](Connection& c) {
            Result r = c.run("upsert_user", {device, platform, name.name, name.key});
            if (PQresultStatus(r.get()) == PGRES_COMMAND_OK) {
                out = StoreResult::Stored;
            } else if (const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
                       state && std::string(state) == kUniqueViolation) {
                out = StoreResult::NameTaken;
            }
            return true;
        });
        return out;
    }

    std::optional<std::string> lookupName(const std::string& device, bool* failed) override {
        std::optional<std::string> out;
        bool ok = primary_.with([&](Connection& c) {
            Result r = c.run("device_name", {device});
            if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) return false;
            if (PQntuples(r.get()) > 0) out = PQgetvalue(r.get(), 0, 0);
            return true;
        });
        if (failed) *failed = !ok;
        return ok ? out : std::nullopt;
    }

    StoreResult storeGame(const GamePost& g) override { return games_.submit(g); }

    std::optional<std::vector<BoardRow>> board(int level, int limit) override {
        std::vector<BoardRow> rows;
        bool ok = readPool().with([&](Connection& c) {
            Result r = c.run("board", {std::to_string(level), std::to_string(limit)});
            if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) return false;
            for (int i = 0; i < PQntuples(r.get()); ++i) {
                rows.push_back({PQgetvalue(r.get(), i, 0), PQgetvalue(r.get(), i, 1), number(r.get(), i, 2),
                                number(r.get(), i, 3), number(r.get(), i, 4), number(r.get(), i, 5),
                                number(r.get(), i, 6)});
            }
            return true;
        });
        if (!ok) return std::nullopt;
        return rows;
    }

    std::optional<StorageCounts> counts() override {
        StorageCounts out;
        bool ok = primary_.with([&](Connection& c) {
            Result u = c.run("count_users", {});
            Result g = c.run("count_games", {});
            if (PQresultStatus(u.get()) != PGRES_TUPLES_OK || PQresultStatus(g.get()) != PGRES_TUPLES_OK) return false;
            out.users = number(u.get(), 0, 0);
            out.games = number(g.get(), 0, 0);
            return true;
        });
        if (!ok) return std::nullopt;
        return out;
    }

    bool reachable() override {
        return primary_.with([](Connection& c) { return PQresultStatus(c.exec("SELECT 1").get()) == PGRES_TUPLES_OK; });
    }

    int schemaVersion() override {
        int v = 0;
        primary_.with([&](Connection& c) {
            Result r = c.run("schema_version", {});
            if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) return false;
            v = static_cast<int>(number(r.get(), 0, 0));
            return true;
        });
        return v;
    }

private:
    Pool& readPool() { return replica_ ? *replica_ : primary_; }

    Pool primary_;
    std::unique_ptr<Pool> replica_;
    GroupCommit<Connection, GamePost> games_;
};

}  // namespace

std::unique_ptr<Storage> openPostgresStorage(const StorageOptions& options, std::string* error) {
    if (options.connections < 1) {
        if (error) *error = "the connection pool needs at least one connection";
        return nullptr;
    }
    Connection first(options.url);
    if (!first.ok()) {
        if (error) *error = "cannot connect to PostgreSQL: " + first.error();
        return nullptr;
    }
    std::string why;
    PostgresMigration migration(first);
    if (!migrateSchema(migration, &why)) {
        if (error) *error = "PostgreSQL: " + why;
        return nullptr;
    }
    if (!first.prepare()) {
        if (error) *error = "PostgreSQL: cannot prepare statements: " + first.error();
        return nullptr;
    }
    if (!options.readUrl.empty()) {
        Connection replica(options.readUrl);
        if (!replica.ok()) {
            if (error) *error = "cannot connect to the PostgreSQL read replica: " + replica.error();
            return nullptr;
        }
    }
    return std::make_unique<PostgresStorage>(options);
}

}  // namespace th::service
