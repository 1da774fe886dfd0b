// PostgreSQL engine: a pool of connections per service instance, each with
// its statements prepared once. Posted games queue up and a few writer
// connections store each batch as one statement (data-modifying WITH
// clauses over arrays, GroupCommit.h): one round trip and one wait for the
// server's disk serve many posts. Board reads can go to a read replica.
// No call waits for the server longer than the storage's time-out: a server
// that hangs (stopped, or its network gone) fails the calls, and its
// connections are opened afresh once it answers again.
#include <libpq-fe.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <cstdio>
#include <mutex>
#include <random>

#include "service/GroupCommit.h"
#include "service/Migrations.h"
#include "service/Storage.h"
#include "service/StorageSql.h"

namespace th::service {
namespace {

constexpr const char* kUniqueViolation = "23505";
constexpr long long kMigrationLock = 0x7461726e;  // advisory lock held while one instance migrates
constexpr int kReachableMillis = 1000;            // the longest a reachability probe waits

using Clock = std::chrono::steady_clock;

// $1 device, $2 name, $3 platform, $4 level, $5.. $11 numbers, $12 the
// client's game identifier ('' for none). Returns the game's id, or no row
// when the device's game of that identifier is stored already.
constexpr const char* kStoreGame =
    "WITH g AS ("
    "  INSERT INTO games (device_uid, username, platform, level, score, wave, seconds, taps, hits, bonus, final_score,"
    "  client_game_id) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, NULLIF($12, ''))"
    "  ON CONFLICT (device_uid, client_game_id) DO NOTHING"
    "  RETURNING id, level, device_uid, final_score),"
    " b AS ("
    "  INSERT INTO best_scores (level, device_uid, final_score, game_id) SELECT level, device_uid, final_score, id FROM g"
    "  ON CONFLICT (level, device_uid) DO UPDATE SET final_score = excluded.final_score, game_id = excluded.game_id"
    "  WHERE excluded.final_score > best_scores.final_score)"
    " SELECT id FROM g";

// A batch of games in one statement and one round trip: $1..$12 are arrays
// with one element per game, in the order of kStoreGame's parameters.
// Returns the ordinals (from 1) of the games stored or, with a game
// identifier, of those the batch stored itself; the others were stored
// before. Of several games of one device and level in the batch, the best
// (then the first) competes for the board.
constexpr const char* kStoreGames =
    "WITH input AS ("
    "  SELECT * FROM unnest($1::text[], $2::text[], $3::text[], $4::integer[], $5::bigint[], $6::bigint[],"
    "   $7::bigint[], $8::bigint[], $9::bigint[], $10::bigint[], $11::bigint[], $12::text[]) WITH ORDINALITY"
    "   AS t(device_uid, username, platform, level, score, wave, seconds, taps, hits, bonus, final_score,"
    "   client_game_id, n)),"
    " g AS ("
    "  INSERT INTO games (device_uid, username, platform, level, score, wave, seconds, taps, hits, bonus, final_score,"
    "  client_game_id)"
    "  SELECT device_uid, username, platform, level, score, wave, seconds, taps, hits, bonus, final_score,"
    "  NULLIF(client_game_id, '') FROM input ORDER BY n"
    "  ON CONFLICT (device_uid, client_game_id) DO NOTHING"
    "  RETURNING id, level, device_uid, final_score, client_game_id),"
    " best AS ("
    "  SELECT DISTINCT ON (level, device_uid) level, device_uid, final_score, id FROM g"
    "  ORDER BY level, device_uid, final_score DESC, id),"
    " b AS ("
    "  INSERT INTO best_scores (level, device_uid, final_score, game_id) SELECT level, device_uid, final_score, id FROM best"
    "  ON CONFLICT (level, device_uid) DO UPDATE SET final_score = excluded.final_score, game_id = excluded.game_id"
    "  WHERE excluded.final_score > best_scores.final_score)"
    " SELECT i.n FROM input i WHERE i.client_game_id = ''"
    " OR EXISTS (SELECT 1 FROM g WHERE g.device_uid = i.device_uid AND g.client_game_id = i.client_game_id)";

// A recorded game, one at a time (never batched): stored with its state
// and, while it waits, its job, whose priority is read in the same
// statement. $1..$12 as kStoreGame, $13 state, $14 refusal, $15 version,
// $16 data fingerprint, $17 the record. Never touches a board.
constexpr const char* kStoreCheckedGame =
    "WITH g AS ("
    "  INSERT INTO games (device_uid, username, platform, level, score, wave, seconds, taps, hits, bonus, final_score,"
    "  client_game_id, verify_state, refusal)"
    "  VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, NULLIF($12, ''), $13, NULLIF($14, ''))"
    "  ON CONFLICT (device_uid, client_game_id) DO NOTHING"
    "  RETURNING id, level, final_score),"
    " j AS ("
    "  INSERT INTO verify_jobs (game_id, version, data, priority, record)"
    "  SELECT id, $15, $16, " TH_JOB_PRIORITY("g.final_score", "g.level") ", $17 FROM g WHERE $13::integer = 1)"
    " SELECT id FROM g";

// $1 game id, $2 the claim's token, $3 the new state (2 verified, 3
// refused), $4 the refusal. A verified game competes for both boards.
// Returns the game's id when the claim was still the job's.
constexpr const char* kFinishJobAndGame =
    "WITH j AS (DELETE FROM verify_jobs WHERE game_id = $1 AND token = $2 RETURNING game_id),"
    " g AS (UPDATE games SET verify_state = $3::integer, refusal = NULLIF($4, '')"
    "  WHERE id IN (SELECT game_id FROM j) RETURNING id, level, device_uid, final_score, verify_state),"
    " b AS ("
    "  INSERT INTO best_scores (level, device_uid, final_score, game_id)"
    "  SELECT level, device_uid, final_score, id FROM g WHERE verify_state = 2"
    "  ON CONFLICT (level, device_uid) DO UPDATE SET final_score = excluded.final_score, game_id = excluded.game_id"
    "  WHERE excluded.final_score > best_scores.final_score),"
    " v AS ("
    "  INSERT INTO best_verified (level, device_uid, final_score, game_id)"
    "  SELECT level, device_uid, final_score, id FROM g WHERE verify_state = 2"
    "  ON CONFLICT (level, device_uid) DO UPDATE SET final_score = excluded.final_score, game_id = excluded.game_id"
    "  WHERE excluded.final_score > best_verified.final_score)"
    " SELECT id FROM g";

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

Result noResult() { return Result(nullptr, PQclear); }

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
    {"verified_board", sql::kVerifiedBoard},
    {"store_checked_game", kStoreCheckedGame},
    {"claim_job", sql::kClaimJobPostgres},
    {"job_game", sql::kJobGame},
    {"finish_job", kFinishJobAndGame},
    {"queued_jobs", sql::kQueuedJobs},
    {"game_state", sql::kGameState},
    {"count_users", sql::kCountUsers},
    {"count_games", sql::kCountGames},
    {"schema_version", sql::kSchemaVersion},
    {"reachable", sql::kReachable},
};

/// One connection to the server. Every call made through run() is bounded
/// by the deadline set with setDeadline(): libpq is driven without blocking
/// and a server that does not answer in time (stopped, cut off) loses the
/// connection, which is opened again on the next use. The server is also
/// asked to end statements and lock waits that outlast the time-out.
class Connection {
public:
    Connection(std::string url, int timeoutMillis) : url_(std::move(url)), timeoutMillis_(timeoutMillis) {}
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setDeadline(Clock::time_point deadline) { deadline_ = deadline; }
    bool ok() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }
    std::string error() const {
        std::string e = conn_ ? PQerrorMessage(conn_) : lastError_;
        while (!e.empty() && (e.back() == '\n' || e.back() == ' ')) e.pop_back();
        return e;
    }

    /// Connects (when not connected) before the deadline.
    bool open() {
        if (ok()) return true;
        close();
        // The address's own settings come last and win over these.
        const std::string connectSeconds = std::to_string(std::max(2, (timeoutMillis_ + 999) / 1000));
        const std::string userTimeout = std::to_string(timeoutMillis_);
        const char* keys[] = {"connect_timeout",  "keepalives",       "keepalives_idle", "keepalives_interval",
                              "keepalives_count", "tcp_user_timeout", "dbname",          nullptr};
        const char* values[] = {connectSeconds.c_str(), "1", "5", "2", "2", userTimeout.c_str(), url_.c_str(), nullptr};
        conn_ = PQconnectStartParams(keys, values, 1);
        if (!conn_) {
            lastError_ = "out of memory";
            return false;
        }
        PostgresPollingStatusType poll = PGRES_POLLING_WRITING;
        while (poll != PGRES_POLLING_OK) {
            if (poll == PGRES_POLLING_FAILED || PQstatus(conn_) == CONNECTION_BAD ||
                !waitFor(poll == PGRES_POLLING_READING ? POLLIN : POLLOUT)) {
                return fail("cannot connect");
            }
            poll = PQconnectPoll(conn_);
        }
        // Notices ("already exists, skipping") are not for the operator's log.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
        if (PQsetnonblocking(conn_, 1) != 0) return fail("cannot use the connection");
        const std::string limits = "SET statement_timeout = " + std::to_string(timeoutMillis_) +
                                   "; SET lock_timeout = " + std::to_string(timeoutMillis_);
        Result set = await(PQsendQuery(conn_, limits.c_str()));
        if (PQresultStatus(set.get()) != PGRES_COMMAND_OK) return fail("cannot set the time-outs");
        return true;
    }
    bool prepare() {
        for (const auto& s : kStatements) {
            Result r = await(PQsendPrepare(conn_, s.name, s.text, 0, nullptr));
            if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) return false;
        }
        prepared_ = true;
        return true;
    }
    /// Connected and prepared, re-opening a connection that broke (a
    /// restarted server, a fail-over, a time-out) before the deadline.
    bool healthy() {
        if (ok() && prepared_) return true;
        prepared_ = false;
        return open() && prepare();
    }
    /// Text without parameters, in the simple protocol (schema steps only;
    /// blocking: they run before the service starts).
    Result exec(const char* text) { return Result(PQexec(conn_, text), PQclear); }
    /// A one-off statement with bound parameters (blocking, as exec).
    Result runText(const char* text, const std::vector<std::string>& params) {
        std::vector<const char*> values;
        for (const auto& p : params) values.push_back(p.c_str());
        return Result(
            PQexecParams(conn_, text, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0),
            PQclear);
    }
    /// A prepared statement, answered before the deadline; nullptr (and the
    /// connection closed) when it is not.
    Result run(const char* statement, const std::vector<std::string>& params) {
        if (!conn_) return noResult();
        std::vector<const char*> values;
        for (const auto& p : params) values.push_back(p.c_str());
        return await(
            PQsendQueryPrepared(conn_, statement, static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0));
    }

private:
    /// Waits for the socket to be ready for `events` until the deadline.
    bool waitFor(short events) {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
            if (left <= 0) return false;
            pollfd p{PQsocket(conn_), events, 0};
            int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60000)));
            if (n > 0) return true;
            if (n < 0 && errno != EINTR) return false;
        }
    }
    /// The result of what `sent` (a PQsend* call's outcome) queued: the last
    /// one the server returns, read before the deadline.
    Result await(int sent) {
        if (!sent) return lost("cannot send");
        int flushed;
        while ((flushed = PQflush(conn_)) == 1) {
            if (!waitFor(POLLOUT | POLLIN)) return lost("no answer in time");
            if (!PQconsumeInput(conn_)) return lost("lost the connection");
        }
        if (flushed < 0) return lost("lost the connection");
        Result last = noResult();
        for (;;) {
            while (PQisBusy(conn_)) {
                if (!waitFor(POLLIN)) return lost("no answer in time");
                if (!PQconsumeInput(conn_)) return lost("lost the connection");
            }
            PGresult* r = PQgetResult(conn_);
            if (!r) break;
            last.reset(r);
        }
        return last;
    }
    Result lost(const char* what) {
        fail(what);
        return noResult();
    }
    /// Drops the connection (the next use opens a new one); always false.
    bool fail(const char* what) {
        lastError_ = std::string(what) + (conn_ ? ": " + error() : "");
        close();
        return false;
    }
    void close() {
        // Closing never waits for the server: the socket is non-blocking.
        if (conn_) PQfinish(conn_);
        conn_ = nullptr;
        prepared_ = false;
    }

    std::string url_;
    int timeoutMillis_;
    PGconn* conn_ = nullptr;
    bool prepared_ = false;
    Clock::time_point deadline_ = Clock::time_point::max();
    std::string lastError_;
};

/// Connections to one server, lent out one request at a time.
class Pool {
public:
    Pool(std::string url, int size, int timeoutMillis) : url_(std::move(url)), size_(size), timeout_(timeoutMillis) {}

    /// Runs `work` on a healthy connection; false when none could be had
    /// within the time-out or `work` failed.
    bool with(const std::function<bool(Connection&)>& work) {
        const Clock::time_point deadline = Clock::now() + timeout_;
        std::unique_ptr<Connection> c;
        {
            std::unique_lock lock(mutex_);
            if (!cv_.wait_until(lock, deadline, [&] { return !free_.empty() || open_ < size_; })) return false;
            if (!free_.empty()) {
                c = std::move(free_.back());
                free_.pop_back();
            } else {
                ++open_;
            }
        }
        if (!c) c = std::make_unique<Connection>(url_, static_cast<int>(timeout_.count()));
        c->setDeadline(deadline);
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
    std::chrono::milliseconds timeout_;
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
    Result r =
        c.run("store_game", {g.deviceUid, g.username.name, g.platform, std::to_string(g.level), std::to_string(g.score),
                             std::to_string(g.wave), std::to_string(g.seconds), std::to_string(g.taps),
                             std::to_string(g.hits), std::to_string(g.bonus), std::to_string(g.finalScore), g.gameId});
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) return StoreResult::Failed;
    return PQntuples(r.get()) == 1 ? StoreResult::Stored : StoreResult::AlreadyStored;
}

std::vector<StoreResult> commitGames(Connection& c, const std::vector<const GamePost*>& batch,
                                     Clock::time_point deadline) {
    std::vector<StoreResult> results(batch.size(), StoreResult::Failed);
    c.setDeadline(deadline);
    if (!c.healthy()) return results;
    if (batch.size() == 1) {
        results[0] = storeOne(c, *batch[0]);
        return results;
    }
    std::vector<std::vector<std::string>> columns(12);
    for (const GamePost* g : batch) {
        const std::string values[12] = {g->deviceUid,
                                        g->username.name,
                                        g->platform,
                                        std::to_string(g->level),
                                        std::to_string(g->score),
                                        std::to_string(g->wave),
                                        std::to_string(g->seconds),
                                        std::to_string(g->taps),
                                        std::to_string(g->hits),
                                        std::to_string(g->bonus),
                                        std::to_string(g->finalScore),
                                        g->gameId};
        for (int k = 0; k < 12; ++k) columns[k].push_back(values[k]);
    }
    std::vector<std::string> params;
    for (const auto& column : columns) params.push_back(arrayLiteral(column));
    Result r = c.run("store_games", params);
    if (PQresultStatus(r.get()) == PGRES_TUPLES_OK) {
        std::fill(results.begin(), results.end(), StoreResult::AlreadyStored);
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            long n = std::strtol(PQgetvalue(r.get(), i, 0), nullptr, 10);
            if (n >= 1 && static_cast<std::size_t>(n) <= batch.size())
                results[static_cast<std::size_t>(n - 1)] = StoreResult::Stored;
        }
        // One game posted twice into the same batch is stored once: the
        // first post stored it, the later ones find it.
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (results[i] != StoreResult::Stored || batch[i]->gameId.empty()) continue;
            for (std::size_t k = i + 1; k < batch.size(); ++k) {
                if (batch[k]->gameId == batch[i]->gameId && batch[k]->deviceUid == batch[i]->deviceUid)
                    results[k] = StoreResult::AlreadyStored;
            }
        }
        return results;
    }
    // The batch failed as a whole (it is one statement, so nothing of it was
    // stored): the games go again one by one, so that only a failing one is
    // refused; a connection lost on the way fails the rest at once.
    for (std::size_t i = 0; i < batch.size(); ++i)
        results[i] = c.healthy() ? storeOne(c, *batch[i]) : StoreResult::Failed;
    return results;
}

std::vector<std::unique_ptr<Connection>> writerConnections(const StorageOptions& o, int count) {
    std::vector<std::unique_ptr<Connection>> out;
    for (int i = 0; i < count; ++i) out.push_back(std::make_unique<Connection>(o.url, o.timeoutMillis));
    return out;
}

class PostgresStorage final : public Storage {
public:
    PostgresStorage(const StorageOptions& o)
        : timeout_(o.timeoutMillis),
          primary_(o.url, o.connections, o.timeoutMillis),
          replica_(o.readUrl.empty() ? nullptr : std::make_unique<Pool>(o.readUrl, o.connections, o.timeoutMillis)),
          probe_(o.url, kReachableMillis),
          games_(writerConnections(o, std::clamp(o.connections / 4, 1, kMaxWriters)), commitGames, kMaxBatch) {}

    StoreResult registerName(const std::string& device, const std::string& platform, const Username& name) override {
        StoreResult out = StoreResult::Failed;
        primary_.with([&](Connection& c) {
            Result r = c.run("upsert_user", {device, platform, name.name, name.key});
            if (PQresultStatus(r.get()) == PGRES_COMMAND_OK) {
                out = StoreResult::Stored;
            } else if (const char* state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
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

    StoreResult storeGame(const GamePost& g) override {
        if (g.state == VerifyState::Unrecorded) return games_.submit(g, Clock::now() + timeout_);
        StoreResult out = StoreResult::Failed;
        primary_.with([&](Connection& c) {
            Result r =
                c.run("store_checked_game",
                      {g.deviceUid, g.username.name, g.platform, std::to_string(g.level), std::to_string(g.score),
                       std::to_string(g.wave), std::to_string(g.seconds), std::to_string(g.taps),
                       std::to_string(g.hits), std::to_string(g.bonus), std::to_string(g.finalScore), g.gameId,
                       std::to_string(static_cast<int>(g.state)), g.refusal, g.recordVersion, g.recordData, g.record});
            if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) return false;
            out = PQntuples(r.get()) == 1 ? StoreResult::Stored : StoreResult::AlreadyStored;
            return true;
        });
        return out;
    }

    std::optional<std::vector<BoardRow>> board(int level, int limit) override {
        return readBoard("board", level, limit);
    }
    std::optional<std::vector<BoardRow>> verifiedBoard(int level, int limit) override {
        return readBoard("verified_board", level, limit);
    }

    ClaimResult claimJob(const std::string& version, const std::string& data, int minPriority, int leaseMillis,
                         VerifyJob* job) override {
        ClaimResult out = ClaimResult::Failed;
        VerifyJob found;
        found.token = newToken();
        primary_.with([&](Connection& c) {
            // One statement: the row is locked from the pick to the update,
            // and rows other claims hold are skipped, not waited for.
            Result r = c.run("claim_job",
                             {version, data, std::to_string(minPriority), std::to_string(leaseMillis), found.token});
            if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) return false;
            if (PQntuples(r.get()) == 0) {
                out = ClaimResult::Empty;
                return true;
            }
            found.gameId = number(r.get(), 0, 0);
            found.record = PQgetvalue(r.get(), 0, 1);
            found.attempts = static_cast<int>(number(r.get(), 0, 2));
            Result g = c.run("job_game", {std::to_string(found.gameId)});
            if (PQresultStatus(g.get()) != PGRES_TUPLES_OK || PQntuples(g.get()) != 1) return false;
            GamePost& p = found.game;
            p.deviceUid = PQgetvalue(g.get(), 0, 0);
            p.platform = PQgetvalue(g.get(), 0, 1);
            p.level = static_cast<int>(number(g.get(), 0, 2));
            p.score = number(g.get(), 0, 3);
            p.wave = number(g.get(), 0, 4);
            p.seconds = number(g.get(), 0, 5);
            p.taps = number(g.get(), 0, 6);
            p.hits = number(g.get(), 0, 7);
            p.bonus = number(g.get(), 0, 8);
            p.finalScore = number(g.get(), 0, 9);
            p.state = VerifyState::Pending;
            out = ClaimResult::Claimed;
            return true;
        });
        if (out == ClaimResult::Claimed && job) *job = std::move(found);
        return out;
    }

    bool finishJob(const VerifyJob& job, bool verified, const std::string& reason) override {
        bool out = false;
        primary_.with([&](Connection& c) {
            const VerifyState state = verified ? VerifyState::Verified : VerifyState::Refused;
            Result r = c.run("finish_job", {std::to_string(job.gameId), job.token,
                                            std::to_string(static_cast<int>(state)), verified ? "" : reason});
            if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) return false;
            out = PQntuples(r.get()) == 1;
            return true;
        });
        return out;
    }

    std::optional<std::int64_t> queuedJobs(const std::string& version, const std::string& data) override {
        std::optional<std::int64_t> out;
        primary_.with([&](Connection& c) {
            Result r = c.run("queued_jobs", {version, data});
            if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) return false;
            out = number(r.get(), 0, 0);
            return true;
        });
        return out;
    }

    std::optional<std::pair<VerifyState, std::string>> gameState(std::int64_t gameId) override {
        std::optional<std::pair<VerifyState, std::string>> out;
        primary_.with([&](Connection& c) {
            Result r = c.run("game_state", {std::to_string(gameId)});
            if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) return false;
            if (PQntuples(r.get()) == 1)
                out.emplace(static_cast<VerifyState>(number(r.get(), 0, 0)), PQgetvalue(r.get(), 0, 1));
            return true;
        });
        return out;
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

    bool reachable() override {
        // A connection of its own, so that a busy pool does not read as a
        // database that is down; a probe waits at most its second, also for
        // another probe running.
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kReachableMillis);
        std::unique_lock lock(probeMutex_, std::defer_lock);
        if (!lock.try_lock_until(deadline)) return false;
        probe_.setDeadline(deadline);
        if (!probe_.healthy()) return false;
        Result r = probe_.run("reachable", {});
        return PQresultStatus(r.get()) == PGRES_TUPLES_OK;
    }

private:
    Pool& readPool() { return replica_ ? *replica_ : primary_; }

    std::optional<std::vector<BoardRow>> readBoard(const char* statement, int level, int limit) {
        std::vector<BoardRow> rows;
        bool ok = readPool().with([&](Connection& c) {
            Result r = c.run(statement, {std::to_string(level), std::to_string(limit)});
            if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) return false;
            for (int i = 0; i < PQntuples(r.get()); ++i) {
                rows.push_back({PQgetvalue(r.get(), i, 0), PQgetvalue(r.get(), i, 1), PQgetvalue(r.get(), i, 2),
                                number(r.get(), i, 3), number(r.get(), i, 4), number(r.get(), i, 5),
                                number(r.get(), i, 6), number(r.get(), i, 7),
                                number(r.get(), i, 8) == static_cast<int>(VerifyState::Verified)});
            }
            return true;
        });
        if (!ok) return std::nullopt;
        return rows;
    }

    /// A claim's name: random, so that claims of different processes never share one.
    std::string newToken() {
        std::lock_guard lock(tokenMutex_);
        char out[40];
        std::snprintf(out, sizeof out, "%016llx%016llx", static_cast<unsigned long long>(tokens_()),
                      static_cast<unsigned long long>(tokens_()));
        return out;
    }
    std::mutex tokenMutex_;
    std::mt19937_64 tokens_{std::random_device{}()};

    std::chrono::milliseconds timeout_;
    Pool primary_;
    std::unique_ptr<Pool> replica_;
    std::timed_mutex probeMutex_;
    Connection probe_;
    GroupCommit<Connection, GamePost> games_;
};

}  // namespace

std::unique_ptr<Storage> openPostgresStorage(const StorageOptions& options, std::string* error) {
    if (options.connections < 1) {
        if (error) *error = "the connection pool needs at least one connection";
        return nullptr;
    }
    if (options.timeoutMillis < 1) {
        if (error) *error = "the database time-out must be above 0";
        return nullptr;
    }
    Connection first(options.url, options.timeoutMillis);
    first.setDeadline(Clock::now() + std::chrono::milliseconds(options.timeoutMillis));
    if (!first.open()) {
        if (error) *error = "cannot connect to PostgreSQL: " + first.error();
        return nullptr;
    }
    // The schema steps may wait for another instance's: no deadline.
    first.setDeadline(Clock::time_point::max());
    std::string why;
    PostgresMigration migration(first);
    if (!migrateSchema(migration, &why)) {
        if (error) *error = "PostgreSQL: " + why;
        return nullptr;
    }
    first.setDeadline(Clock::now() + std::chrono::milliseconds(options.timeoutMillis));
    if (!first.prepare()) {
        if (error) *error = "PostgreSQL: cannot prepare statements: " + first.error();
        return nullptr;
    }
    if (!options.readUrl.empty()) {
        Connection replica(options.readUrl, options.timeoutMillis);
        replica.setDeadline(Clock::now() + std::chrono::milliseconds(options.timeoutMillis));
        if (!replica.open()) {
            if (error) *error = "cannot connect to the PostgreSQL read replica: " + replica.error();
            return nullptr;
        }
    }
    return std::make_unique<PostgresStorage>(options);
}

}  // namespace th::service
