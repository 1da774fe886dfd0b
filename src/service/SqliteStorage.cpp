// SQLite engine: one file in WAL mode. Writes go through one writer thread
// that commits whatever has queued up as one transaction (group commit), so
// a full sync per commit still serves thousands of posts a second; each
// write sits in a savepoint of its own, so one failing write spoils no
// other. Reads run on a small pool of read-only connections beside it.
//
// The log (WAL) is moved into the database file by a checkpointer thread
// beside the writer. The log only starts again from its beginning once it
// has been moved in whole, at a moment no write is adding to it; between
// batches that happens by itself, but a writer that never pauses (posts at
// full rate) leaves no such moment and the log would grow without end.
// So once the log passes kRestartFrames the writer itself, between two
// batches (after answering the last one), runs a RESTART checkpoint: the
// background one has moved most of the log already, so this one waits only
// for the rest and the disk (about two flushes), and the next batch writes
// the log from its start.
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "service/GroupCommit.h"
#include "service/Migrations.h"
#include "service/Storage.h"
#include "service/StorageSql.h"

namespace th::service {
namespace {

constexpr std::size_t kMaxBatch = 512;  // writes per transaction at most
constexpr int kBusyMillis = 5000;
constexpr int kCheckpointMillis = 100;             // how often the log is moved into the database file
constexpr int kRestartFrames = 8192;               // pages in the log (32 MiB) past which it is started again
constexpr const char* kLogSizeLimit = "33554432";  // bytes the log file is cut back to when it starts again

/// What the writer and the checkpointer thread share about the log.
struct LogState {
    // The writer wants to restart the log: the background checkpointer
    // stands aside (two checkpoints never run at once).
    std::atomic<bool> restartWanted{false};
};

class Statement {
public:
    Statement(sqlite3* db, const char* text) {
        if (sqlite3_prepare_v3(db, text, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
        // SQLite numbers "$N" in the order the names first appear, which is
        // not N where a statement names a later one first (an UPDATE's SET
        // before its WHERE): each $N is bound by its name.
        for (int n = 1; stmt_ && n <= sqlite3_bind_parameter_count(stmt_); ++n)
            slots_.push_back(sqlite3_bind_parameter_index(stmt_, ("$" + std::to_string(n)).c_str()));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return stmt_ != nullptr; }

    /// Resets the statement and binds `values` to $1, $2, ...
    template <class... V>
    Statement& bind(const V&... values) {
        // SQLite refuses to bind to a statement that has been stepped and not reset. Resetting
        // keeps the old values, hence the separate clearing.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        // The comma fold runs left to right, so bind(level, limit) puts level at index 1 and limit
        // at index 2, matching $1 and $2.
        int i = 0;
        (bindOne(++i, values), ...);
        return *this;
    }
    /// SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return sqlite3_step(stmt_); }
    std::int64_t integer(int column) { return sqlite3_column_int64(stmt_, column); }
    std::string text(int column) {
        // The pointer belongs to the statement and dies with the next step or reset, so the text
        // is copied out at once. An SQL NULL comes back as an empty string.
        const auto* t = sqlite3_column_text(stmt_, column);
        return t ? reinterpret_cast<const char*>(t) : "";
    }
    // Ends the run. A SELECT left standing on a row would keep its read snapshot open and hold
    // back the checkpointer.
    void done() { sqlite3_reset(stmt_); }

private:
    int slot(int n) const { return n <= static_cast<int>(slots_.size()) ? slots_[static_cast<std::size_t>(n - 1)] : 0; }
    void bindOne(int n, std::int64_t v) { sqlite3_bind_int64(stmt_, slot(n), v); }
    void bindOne(int n, int v) { sqlite3_bind_int64(stmt_, slot(n), v); }
    void bindOne(int n, const std::string& v) {
        sqlite3_bind_text(stmt_, slot(n), v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    sqlite3_stmt* stmt_ = nullptr;
    std::vector<int> slots_;  // the parameter index of $1, $2, ...
};

// Owns the database handle and closes it when destroyed; closing a null handle does nothing. It is
// passed on through unique_ptr, so there is one owner at a time.
struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
    bool exec(const char* text) { return sqlite3_exec(db, text, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // A null handle means that SQLite could not even allocate the connection, so there is nothing
    // to ask for a message.
    std::string error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }
};

// NOMUTEX leaves out SQLite's own locking, so a connection must never be used by two threads at
// once. The storage keeps to this by giving the writer, the checkpointer and each running read a
// connection of their own.
std::unique_ptr<Connection> openConnection(const std::string& path, int flags, std::string* error) {
    auto c = std::make_unique<Connection>();
    if (sqlite3_open_v2(path.c_str(), &c->db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle. It carries the message and is closed by the
        // Connection going out of scope.
        if (error) *error = path + ": " + c->error();
        return nullptr;
    }
    sqlite3_busy_timeout(c->db, kBusyMillis);
    return c;
}

/// The statements a read connection runs.
struct Reader {
    std::unique_ptr<Connection> conn;
    Statement deviceName, board, verifiedBoard, queuedJobs, gameState, countUsers, countGames, schemaVersion, reachable;
    explicit Reader(std::unique_ptr<Connection> c)
        : conn(std::move(c)),
          deviceName(conn->db, sql::kDeviceName),
          board(conn->db, sql::kBoard),
          verifiedBoard(conn->db, sql::kVerifiedBoard),
          queuedJobs(conn->db, sql::kQueuedJobs),
          gameState(conn->db, sql::kGameState),
          countUsers(conn->db, sql::kCountUsers),
          countGames(conn->db, sql::kCountGames),
          schemaVersion(conn->db, sql::kSchemaVersion),
          reachable(conn->db, sql::kReachable) {}
    bool ok() const {
        return deviceName && board && verifiedBoard && queuedJobs && gameState && countUsers && countGames &&
               schemaVersion && reachable;
    }
};

// Declared ahead so that WriteStep can take a Writer by reference before the struct is defined.
struct Writer;
/// One write, run by the writer inside the batch's transaction.
using WriteStep = std::function<StoreResult(Writer&)>;

/// The statements the writer runs.
struct Writer {
    std::unique_ptr<Connection> conn;
    Statement nameOwner, storedGame, upsertUser, insertGame, upsertBest;
    Statement insertCheckedGame, insertJob, claimJob, jobGame, finishJob, setState, upsertBestVerified;
    std::shared_ptr<LogState> log = std::make_shared<LogState>();
    int logFrames = 0;  // pages in the log after the last commit
    explicit Writer(std::unique_ptr<Connection> c)
        : conn(std::move(c)),
          nameOwner(conn->db, sql::kNameOwner),
          storedGame(conn->db, sql::kStoredGame),
          upsertUser(conn->db, sql::kUpsertUser),
          insertGame(conn->db,
                     "INSERT INTO games (device_uid, username, platform, level, score, wave, seconds, taps, hits,"
                     " bonus, final_score, client_game_id)"
                     " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, NULLIF($12, ''))"),
          upsertBest(conn->db,
                     "INSERT INTO best_scores (level, device_uid, final_score, game_id) VALUES ($1, $2, $3, $4)"
                     " ON CONFLICT (level, device_uid) DO UPDATE SET final_score = excluded.final_score,"
                     " game_id = excluded.game_id WHERE excluded.final_score > best_scores.final_score"),
          insertCheckedGame(conn->db,
                            "INSERT INTO games (device_uid, username, platform, level, score, wave, seconds, taps,"
                            " hits, bonus, final_score, client_game_id, verify_state, refusal)"
                            " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, NULLIF($12, ''), $13,"
                            " NULLIF($14, ''))"),
          insertJob(conn->db,
                    "INSERT INTO verify_jobs (game_id, version, data, priority, record)"
                    " VALUES ($1, $2, $3, " TH_JOB_PRIORITY("$4", "$5") ", $6)"),
          claimJob(conn->db, sql::kClaimJobSqlite),
          jobGame(conn->db, sql::kJobGame),
          finishJob(conn->db, sql::kFinishJob),
          setState(conn->db, "UPDATE games SET verify_state = $1, refusal = NULLIF($2, '') WHERE id = $3"),
          upsertBestVerified(
              conn->db,
              "INSERT INTO best_verified (level, device_uid, final_score, game_id) VALUES ($1, $2, $3, $4)"
              " ON CONFLICT (level, device_uid) DO UPDATE SET final_score = excluded.final_score,"
              " game_id = excluded.game_id WHERE excluded.final_score > best_verified.final_score") {
        sqlite3_wal_hook(conn->db, onCommit, this);
    }
    bool ok() const {
        return nameOwner && storedGame && upsertUser && insertGame && upsertBest && insertCheckedGame && insertJob &&
               claimJob && jobGame && finishJob && setState && upsertBestVerified;
    }
    /// Runs a statement without rows to its end.
    static bool run(Statement& s) {
        const int rc = s.step();
        s.done();
        return rc == SQLITE_DONE;
    }

    /// Starts the log again once it has grown past kRestartFrames; a
    /// checkpoint that cannot finish now (a reader that stays, the other
    /// checkpointer) is tried again after the next batch.
    void limitLog() {
        if (logFrames < kRestartFrames) return;
        log->restartWanted = true;
        int frames = 0, moved = 0;
        if (sqlite3_wal_checkpoint_v2(conn->db, nullptr, SQLITE_CHECKPOINT_RESTART, &frames, &moved) == SQLITE_OK) {
            logFrames = 0;
            log->restartWanted = false;
        }
    }

    /// The device holding `key`, "" for none; nullopt on a database error.
    std::optional<std::string> owner(const std::string& key) {
        nameOwner.bind(key);
        int rc = nameOwner.step();
        std::optional<std::string> out;
        if (rc == SQLITE_ROW) out = nameOwner.text(0);
        else if (rc == SQLITE_DONE) out = "";
        nameOwner.done();
        return out;
    }
    /// Whether `device` has stored the game `gameId`; nullopt on a database error.
    std::optional<bool> hasGame(const std::string& device, const std::string& gameId) {
        int rc = storedGame.bind(device, gameId).step();
        storedGame.done();
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        return std::nullopt;
    }

private:
    static int onCommit(void* self, sqlite3*, const char*, int frames) {
        static_cast<Writer*>(self)->logFrames = frames;
        return SQLITE_OK;
    }
};

/// The schema steps on a read-write connection; BEGIN IMMEDIATE takes the
/// database's write lock, so a second service on the same file waits.
class SqliteMigration final : public MigrationTarget {
public:
    // Borrows the Connection object itself, not the unique_ptr holding it, so the reference stays
    // valid when ownership later moves into the Writer.
    explicit SqliteMigration(Connection& c) : c_(c) {}
    std::string begin() override { return c_.exec("BEGIN IMMEDIATE") ? "" : "cannot lock the database"; }
    bool execute(const char* sql) override { return c_.exec(sql); }
    std::optional<int> schemaVersion() override {
        // Prepared anew on each call. Preparing fails while schema_migrations does not exist,
        // which gives nullopt, whereas an empty table gives 0.
        Statement version(c_.db, sql::kSchemaVersion);
        if (!version || version.bind().step() != SQLITE_ROW) return std::nullopt;
        return static_cast<int>(version.integer(0));
    }
    bool record(const Migration& m) override {
        Statement record(c_.db, sql::kRecordMigration);
        return record && record.bind(m.version, std::string(m.description)).step() == SQLITE_DONE;
    }
    const char* dialect(const Migration& m) const override { return m.sqlite; }
    std::string lastError() const override { return c_.error(); }

private:
    Connection& c_;
};

class SqliteStorage final : public Storage {
public:
    SqliteStorage(std::string path, std::unique_ptr<Writer> writer, std::unique_ptr<Connection> checkpointer)
        : path_(std::move(path)),
          log_(writer->log),
          checkpointer_(std::move(checkpointer)),
          writes_(workers(std::move(writer)), commitBatch, kMaxBatch, [](Writer& w) { w.limitLog(); }),
          checkpointThread_([this] { checkpointLoop(); }) {}

    ~SqliteStorage() override {
        {
            // The flag is set under the lock, so the loop cannot test it, miss the change and then
            // sleep through the notification.
            std::lock_guard lock(stopMutex_);
            stopping_ = true;
        }
        stopCv_.notify_all();
        // The loop uses checkpointer_ and the stop mutex, so it has to end before any member is
        // destroyed.
        checkpointThread_.join();
    }

    StoreResult registerName(const std::string& device, const std::string& platform, const Username& name) override {
        // Checking the owner and writing the name happen in one step on the writer, so no other
        // write can take the name in between. The captures by reference hold because write()
        // returns only with the result.
        return write([&](Writer& w) {
            auto owner = w.owner(name.key);
            if (!owner) return StoreResult::Failed;
            // A device may take its own key again, for instance to change its platform. If device
            // A holds a key, B gets NameTaken and A goes on to the upsert.
            if (!owner->empty() && *owner != device) return StoreResult::NameTaken;
            int rc = w.upsertUser.bind(device, platform, name.name, name.key).step();
            w.upsertUser.done();
            return rc == SQLITE_DONE ? StoreResult::Stored : StoreResult::Failed;
        });
    }

    StoreResult storeGame(const GamePost& g) override {
        return write([&](Writer& w) {
            // One writer: nothing can store the same game between this look and the insert.
            if (!g.gameId.empty()) {
                auto stored = w.hasGame(g.deviceUid, g.gameId);
                if (!stored) return StoreResult::Failed;
                if (*stored) return StoreResult::AlreadyStored;
            }
            if (g.state != VerifyState::Unrecorded) {
                // A recorded game reaches a board only once it is verified.
                if (!Writer::run(w.insertCheckedGame.bind(g.deviceUid, g.username.name, g.platform, g.level, g.score,
                                                          g.wave, g.seconds, g.taps, g.hits, g.bonus, g.finalScore,
                                                          g.gameId, static_cast<int>(g.state), g.refusal)))
                    return StoreResult::Failed;
                const std::int64_t id = sqlite3_last_insert_rowid(w.conn->db);
                if (g.state != VerifyState::Pending) return StoreResult::Stored;
                return Writer::run(w.insertJob.bind(id, g.recordVersion, g.recordData, g.finalScore, g.level, g.record))
                           ? StoreResult::Stored
                           : StoreResult::Failed;
            }
            int rc = w.insertGame
                         .bind(g.deviceUid, g.username.name, g.platform, g.level, g.score, g.wave, g.seconds, g.taps,
                               g.hits, g.bonus, g.finalScore, g.gameId)
                         .step();
            w.insertGame.done();
            if (rc != SQLITE_DONE) return StoreResult::Failed;
            std::int64_t id = sqlite3_last_insert_rowid(w.conn->db);
            rc = w.upsertBest.bind(g.level, g.deviceUid, g.finalScore, id).step();
            w.upsertBest.done();
            return rc == SQLITE_DONE ? StoreResult::Stored : StoreResult::Failed;
        });
    }

    std::optional<std::string> lookupName(const std::string& device, bool* failed) override {
        std::optional<std::string> out;
        bool ok = read([&](Reader& r) {
            int rc = r.deviceName.bind(device).step();
            if (rc == SQLITE_ROW) out = r.deviceName.text(0);
            r.deviceName.done();
            return rc == SQLITE_ROW || rc == SQLITE_DONE;
        });
        // nullopt alone is ambiguous: with failed false the device has no name, with failed true
        // the database gave no answer.
        if (failed) *failed = !ok;
        return ok ? out : std::nullopt;
    }

    std::optional<std::vector<BoardRow>> board(int level, int limit) override {
        return readBoard(&Reader::board, level, limit);
    }
    std::optional<std::vector<BoardRow>> verifiedBoard(int level, int limit) override {
        return readBoard(&Reader::verifiedBoard, level, limit);
    }

    ClaimResult claimJob(const std::string& version, const std::string& data, int minPriority, int leaseMillis,
                         VerifyJob* job) override {
        VerifyJob found;
        bool claimed = false;
        found.token = newToken();
        // In the writer's transaction: the file's one write lock keeps every
        // other claim, of this process or another, off the queue meanwhile.
        StoreResult r = write([&](Writer& w) {
            claimed = false;
            w.claimJob.bind(version, data, minPriority, leaseMillis, found.token);
            int rc = w.claimJob.step();
            if (rc == SQLITE_ROW) {
                found.gameId = w.claimJob.integer(0);
                found.record = w.claimJob.text(1);
                found.attempts = static_cast<int>(w.claimJob.integer(2));
                rc = w.claimJob.step();
            }
            w.claimJob.done();
            if (rc != SQLITE_DONE) return StoreResult::Failed;
            if (found.gameId == 0) return StoreResult::Stored;
            w.jobGame.bind(found.gameId);
            if (w.jobGame.step() != SQLITE_ROW) {
                w.jobGame.done();
                return StoreResult::Failed;
            }
            GamePost& g = found.game;
            g.deviceUid = w.jobGame.text(0);
            g.platform = w.jobGame.text(1);
            g.level = static_cast<int>(w.jobGame.integer(2));
            g.score = w.jobGame.integer(3);
            g.wave = w.jobGame.integer(4);
            g.seconds = w.jobGame.integer(5);
            g.taps = w.jobGame.integer(6);
            g.hits = w.jobGame.integer(7);
            g.bonus = w.jobGame.integer(8);
            g.finalScore = w.jobGame.integer(9);
            g.state = VerifyState::Pending;
            w.jobGame.done();
            claimed = true;
            return StoreResult::Stored;
        });
        if (r != StoreResult::Stored) return ClaimResult::Failed;
        if (!claimed) return ClaimResult::Empty;
        if (job) *job = std::move(found);
        return ClaimResult::Claimed;
    }

    bool finishJob(const VerifyJob& job, bool verified, const std::string& reason) override {
        return write([&](Writer& w) {
                   if (!Writer::run(w.finishJob.bind(job.gameId, job.token))) return StoreResult::Failed;
                   if (sqlite3_changes(w.conn->db) != 1) return StoreResult::AlreadyStored;  // the claim was lost
                   const VerifyState state = verified ? VerifyState::Verified : VerifyState::Refused;
                   if (!Writer::run(
                           w.setState.bind(static_cast<int>(state), verified ? std::string() : reason, job.gameId)))
                       return StoreResult::Failed;
                   if (!verified) return StoreResult::Stored;
                   const GamePost& g = job.game;
                   return Writer::run(w.upsertBest.bind(g.level, g.deviceUid, g.finalScore, job.gameId)) &&
                                  Writer::run(w.upsertBestVerified.bind(g.level, g.deviceUid, g.finalScore, job.gameId))
                              ? StoreResult::Stored
                              : StoreResult::Failed;
               }) == StoreResult::Stored;
    }

    std::optional<std::int64_t> queuedJobs(const std::string& version, const std::string& data) override {
        std::int64_t n = 0;
        bool ok = read([&](Reader& r) {
            bool good = r.queuedJobs.bind(version, data).step() == SQLITE_ROW;
            if (good) n = r.queuedJobs.integer(0);
            r.queuedJobs.done();
            return good;
        });
        if (!ok) return std::nullopt;
        return n;
    }

    std::optional<std::pair<VerifyState, std::string>> gameState(std::int64_t gameId) override {
        std::optional<std::pair<VerifyState, std::string>> out;
        read([&](Reader& r) {
            int rc = r.gameState.bind(gameId).step();
            if (rc == SQLITE_ROW) out.emplace(static_cast<VerifyState>(r.gameState.integer(0)), r.gameState.text(1));
            r.gameState.done();
            return rc == SQLITE_ROW || rc == SQLITE_DONE;
        });
        return out;
    }

    std::optional<StorageCounts> counts() override {
        StorageCounts c;
        bool ok = read([&](Reader& r) {
            // One read transaction, so that both counts see the same moment.
            r.conn->exec("BEGIN");
            // A plain BEGIN takes no snapshot yet. The first step does, and the second count then
            // reads from the same one.
            bool good = r.countUsers.bind().step() == SQLITE_ROW && r.countGames.bind().step() == SQLITE_ROW;
            if (good) {
                c.users = r.countUsers.integer(0);
                c.games = r.countGames.integer(0);
            }
            // Both statements are reset before the COMMIT, so that no pending SELECT holds the
            // snapshot open beyond it.
            r.countUsers.done();
            r.countGames.done();
            r.conn->exec("COMMIT");
            return good;
        });
        if (!ok) return std::nullopt;
        return c;
    }

    int schemaVersion() override {
        int v = 0;
        read([&](Reader& r) {
            bool good = r.schemaVersion.bind().step() == SQLITE_ROW;
            if (good) v = static_cast<int>(r.schemaVersion.integer(0));
            r.schemaVersion.done();
            return good;
        });
        // A failed read and a database without recorded migrations both give 0.
        return v;
    }

    bool reachable() override {
        return read([&](Reader& r) {
            bool good = r.reachable.bind().step() == SQLITE_ROW;
            r.reachable.done();
            return good;
        });
    }

private:
    std::optional<std::vector<BoardRow>> readBoard(Statement Reader::*which, int level, int limit) {
        std::vector<BoardRow> rows;
        bool ok = read([&](Reader& r) {
            Statement& s = r.*which;
            s.bind(level, limit);
            int rc;
            while ((rc = s.step()) == SQLITE_ROW) {
                rows.push_back({s.text(0), s.text(1), s.text(2), s.integer(3), s.integer(4), s.integer(5), s.integer(6),
                                s.integer(7), s.integer(8) == static_cast<int>(VerifyState::Verified)});
            }
            s.done();
            return rc == SQLITE_DONE;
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

    // A braced list would have to copy its elements, which unique_ptr forbids, so the vector is
    // filled by hand.
    static std::vector<std::unique_ptr<Writer>> workers(std::unique_ptr<Writer> writer) {
        std::vector<std::unique_ptr<Writer>> w;
        w.push_back(std::move(writer));
        return w;
    }

    StoreResult write(WriteStep run) { return writes_.submit(std::move(run)); }

    static std::vector<StoreResult> commitBatch(Writer& w, const std::vector<const WriteStep*>& batch,
                                                std::chrono::steady_clock::time_point) {
        Connection& c = *w.conn;
        std::vector<StoreResult> results;
        bool began = c.exec("BEGIN IMMEDIATE");
        for (auto* run : batch) {
            StoreResult r = StoreResult::Failed;
            if (began && c.exec("SAVEPOINT item")) {
                r = (*run)(w);
                if (r != StoreResult::Stored) c.exec("ROLLBACK TO item");
                c.exec("RELEASE item");
            }
            results.push_back(r);
        }
        // Nobody hears "stored" before the commit has reached the file.
        bool committed = began && c.exec("COMMIT");
        if (began && !committed) c.exec("ROLLBACK");
        if (!committed) {
            for (StoreResult& r : results) {
                if (r == StoreResult::Stored) r = StoreResult::Failed;
            }
        }
        return results;
    }

    /// Moves the log into the database file beside the writer; while the
    /// writer keeps adding to it, round after round, so that little is left
    /// for the writer's own checkpoint when it starts the log again.
    void checkpointLoop() {
        std::unique_lock lock(stopMutex_);
        bool behind = false;
        while (!stopping_) {
            if (!behind) stopCv_.wait_for(lock, std::chrono::milliseconds(kCheckpointMillis));
            lock.unlock();
            int frames = 0, moved = 0;
            behind = false;
            if (!log_->restartWanted && sqlite3_wal_checkpoint_v2(checkpointer_->db, nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                                                  &frames, &moved) == SQLITE_OK) {
                // The log grew since the last round: the writer is at work.
                behind = frames != lastFrames_;
                lastFrames_ = frames;
            }
            lock.lock();
        }
    }

    /// Runs `work` on a free read connection (opening one when none is free).
    bool read(const std::function<bool(Reader&)>& work) {
        std::unique_ptr<Reader> reader;
        {
            // The mutex guards the list alone. Opening a connection and running the query happen
            // outside it, so reads do not hold each other up.
            std::lock_guard lock(readersMutex_);
            if (!readers_.empty()) {
                reader = std::move(readers_.back());
                readers_.pop_back();
            }
        }
        if (!reader) {
            auto conn = openConnection(path_, SQLITE_OPEN_READONLY, nullptr);
            if (!conn) return false;
            conn->exec("PRAGMA query_only = ON");
            reader = std::make_unique<Reader>(std::move(conn));
            if (!reader->ok()) return false;
        }
        bool ok = work(*reader);
        std::lock_guard lock(readersMutex_);
        // The reader goes back even when the work failed, so each piece of work must reset its
        // statements before it returns. The pool has no fixed limit and grows to the largest
        // number of reads that ran at once.
        readers_.push_back(std::move(reader));
        return ok;
    }

    std::string path_;
    std::shared_ptr<LogState> log_;
    // A separate connection, because the writer's may be in the middle of a transaction on another
    // thread.
    std::unique_ptr<Connection> checkpointer_;
    GroupCommit<Writer, WriteStep> writes_;

    std::mutex stopMutex_;
    std::condition_variable stopCv_;  // the checkpointer waits here between rounds
    int lastFrames_ = 0;              // pages in the log at the checkpointer's last round
    bool stopping_ = false;

    std::mutex readersMutex_;
    std::vector<std::unique_ptr<Reader>> readers_;

    std::mutex tokenMutex_;
    std::mt19937_64 tokens_{std::random_device{}()};

    std::thread checkpointThread_;  // last: starts once everything above is set up
};

}  // namespace

std::unique_ptr<Storage> openSqliteStorage(const std::string& path, bool fullSync, std::string* error) {
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    auto conn = openConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error);
    if (!conn) return nullptr;
    // WAL lets the readers go on while the writer commits; a full sync makes
    // every commit reach the disk before anyone is told it is stored.
    if (!conn->exec("PRAGMA journal_mode = WAL") ||
        !conn->exec(fullSync ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL") ||
        !conn->exec("PRAGMA foreign_keys = ON") || !conn->exec("PRAGMA wal_autocheckpoint = 0") ||
        !conn->exec((std::string("PRAGMA journal_size_limit = ") + kLogSizeLimit).c_str())) {
        if (error) *error = path + ": " + conn->error();
        return nullptr;
    }
    std::string why;
    SqliteMigration migration(*conn);
    if (!migrateSchema(migration, &why)) {
        if (error) *error = path + ": " + why;
        return nullptr;
    }
    auto writer = std::make_unique<Writer>(std::move(conn));
    if (!writer->ok()) {
        if (error) *error = path + ": cannot prepare statements: " + writer->conn->error();
        return nullptr;
    }
    auto checkpointer = openConnection(path, SQLITE_OPEN_READWRITE, error);
    if (!checkpointer) return nullptr;
    // A connection checkpoints only once it has opened the log, which a
    // first read does; until then its checkpoints do nothing at all.
    if (!checkpointer->exec("SELECT count(*) FROM schema_migrations")) {
        if (error) *error = path + ": " + checkpointer->error();
        return nullptr;
    }
    return std::make_unique<SqliteStorage>(path, std::move(writer), std::move(checkpointer));
}

}  // namespace th::service
