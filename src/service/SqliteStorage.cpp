// SQLite engine: one file in WAL mode. Writes go through one writer thread
// that commits whatever has queued up as one transaction (group commit), so
// a full sync per commit still serves thousands of posts a second; each
// write sits in a savepoint of its own, so one failing write spoils no
// other. Reads run on a small pool of read-only connections beside it.
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "service/GroupCommit.h"
#include "service/Migrations.h"
#include "service/Storage.h"
#include "service/StorageSql.h"

namespace th::service {
namespace {

constexpr std::size_t kMaxBatch = 512;  // writes per transaction at most
constexpr int kBusyMillis = 5000;
constexpr int kCheckpointMillis = 200;  // how often the log is moved into the database file

class Statement {
public:
    Statement(sqlite3* db, const char* text) {
        if (sqlite3_prepare_v3(db, text, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return stmt_ != nullptr; }

    /// Resets the statement and binds `values` to $1, $2, ...
    template <class... V>
    Statement& bind(const V&... values) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        int i = 0;
        (bindOne(++i, values), ...);
        return *this;
    }
    /// SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return sqlite3_step(stmt_); }
    std::int64_t integer(int column) { return sqlite3_column_int64(stmt_, column); }
    std::string text(int column) {
        const auto* t = sqlite3_column_text(stmt_, column);
        return t ? reinterpret_cast<const char*>(t) : "";
    }
    void done() { sqlite3_reset(stmt_); }

private:
    void bindOne(int i, std::int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
    void bindOne(int i, int v) { sqlite3_bind_int64(stmt_, i, v); }
    void bindOne(int i, const std::string& v) {
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    sqlite3_stmt* stmt_ = nullptr;
};

struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
    bool exec(const char* text) { return sqlite3_exec(db, text, nullptr, nullptr, nullptr) == SQLITE_OK; }
    std::string error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }
};

std::unique_ptr<Connection> openConnection(const std::string& path, int flags, std::string* error) {
    auto c = std::make_unique<Connection>();
    if (sqlite3_open_v2(path.c_str(), &c->db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        if (error) *error = path + ": " + c->error();
        return nullptr;
    }
    sqlite3_busy_timeout(c->db, kBusyMillis);
    return c;
}

/// The statements a read connection runs.
struct Reader {
    std::unique_ptr<Connection> conn;
    Statement deviceName, board, countUsers, countGames, schemaVersion;
    explicit Reader(std::unique_ptr<Connection> c)
        : conn(std::move(c)),
          deviceName(conn->db, sql::kDeviceName),
          board(conn->db, sql::kBoard),
          countUsers(conn->db, sql::kCountUsers),
          countGames(conn->db, sql::kCountGames),
          schemaVersion(conn->db, sql::kSchemaVersion) {}
    bool ok() const { return deviceName && board && countUsers && countGames && schemaVersion; }
};

struct Writer;
/// One write, run by the writer inside the batch's transaction.
using WriteStep = std::function<StoreResult(Writer&)>;

/// The statements the writer runs.
struct Writer {
    std::unique_ptr<Connection> conn;
    Statement nameOwner, deviceName, upsertUser, insertGame, upsertBest;
    explicit Writer(std::unique_ptr<Connection> c)
        : conn(std::move(c)),
          nameOwner(conn->db, sql::kNameOwner),
          deviceName(conn->db, sql::kDeviceName),
          upsertUser(conn->db, sql::kUpsertUser),
          insertGame(
              conn->db,
              "INSERT INTO games (device_uid, username, platform, level, score, wave, seconds, taps, hits, bonus,"
              " final_score) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)"),
          upsertBest(conn->db,
                     "INSERT INTO best_scores (level, device_uid, final_score, game_id) VALUES ($1, $2, $3, $4)"
                     " ON CONFLICT (level, device_uid) DO UPDATE SET final_score = excluded.final_score,"
                     " game_id = excluded.game_id WHERE excluded.final_score > best_scores.final_score") {}
    bool ok() const { return nameOwner && deviceName && upsertUser && insertGame && upsertBest; }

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
    std::optional<bool> hasName(const std::string& device) {
        deviceName.bind(device);
        int rc = deviceName.step();
        deviceName.done();
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        return std::nullopt;
    }
};

/// The schema steps on a read-write connection; BEGIN IMMEDIATE takes the
/// database's write lock, so a second service on the same file waits.
class SqliteMigration final : public MigrationTarget {
public:
    explicit SqliteMigration(Connection& c) : c_(c) {}
    std::string begin() override { return c_.exec("BEGIN IMMEDIATE") ? "" : "cannot lock the database"; }
    bool execute(const char* sql) override { return c_.exec(sql); }
    std::optional<int> schemaVersion() override {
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
          checkpointer_(std::move(checkpointer)),
          writes_(workers(std::move(writer)), commitBatch, kMaxBatch),
          checkpointThread_([this] { checkpointLoop(); }) {}

    ~SqliteStorage() override {
        {
            std::lock_guard lock(stopMutex_);
            stopping_ = true;
        }
        stopCv_.notify_all();
        checkpointThread_.join();
    }

    StoreResult registerName(const std::string& device, const std::string& platform, const Username& name) override {
        return write([&](Writer& w) {
            auto owner = w.owner(name.key);
            if (!owner) return StoreResult::Failed;
            if (!owner->empty() && *owner != device) return StoreResult::NameTaken;
            int rc = w.upsertUser.bind(device, platform, name.name, name.key).step();
            w.upsertUser.done();
            return rc == SQLITE_DONE ? StoreResult::Stored : StoreResult::Failed;
        });
    }

    StoreResult storeGame(const GamePost& g) override {
        return write([&](Writer& w) {
            auto named = w.hasName(g.deviceUid);
            if (!named) return StoreResult::Failed;
            if (!*named) {
                auto owner = w.owner(g.username.key);
                if (!owner) return StoreResult::Failed;
                if (!owner->empty() && *owner != g.deviceUid) return StoreResult::NameTaken;
            }
            int rc = w.insertGame
                         .bind(g.deviceUid, g.username.name, g.platform, g.level, g.score, g.wave, g.seconds, g.taps,
                               g.hits, g.bonus, g.finalScore)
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
        if (failed) *failed = !ok;
        return ok ? out : std::nullopt;
    }

    std::optional<std::vector<BoardRow>> board(int level, int limit) override {
        std::vector<BoardRow> rows;
        bool ok = read([&](Reader& r) {
            r.board.bind(level, limit);
            int rc;
            while ((rc = r.board.step()) == SQLITE_ROW) {
                rows.push_back({r.board.text(0), r.board.text(1), r.board.integer(2), r.board.integer(3),
                                r.board.integer(4), r.board.integer(5), r.board.integer(6)});
            }
            r.board.done();
            return rc == SQLITE_DONE;
        });
        if (!ok) return std::nullopt;
        return rows;
    }

    std::optional<StorageCounts> counts() override {
        StorageCounts c;
        bool ok = read([&](Reader& r) {
            // One read transaction, so that both counts see the same moment.
            r.conn->exec("BEGIN");
            bool good = r.countUsers.bind().step() == SQLITE_ROW && r.countGames.bind().step() == SQLITE_ROW;
            if (good) {
                c.users = r.countUsers.integer(0);
                c.games = r.countGames.integer(0);
            }
            r.countUsers.done();
            r.countGames.done();
            r.conn->exec("COMMIT");
            return good;
        });
        if (!ok) return std::nullopt;
        return c;
    }

    bool reachable() override {
        return read([](Reader& r) { return r.conn->exec("SELECT 1"); });
    }

    int schemaVersion() override {
        int v = 0;
        read([&](Reader& r) {
            bool good = r.schemaVersion.bind().step() == SQLITE_ROW;
            if (good) v = static_cast<int>(r.schemaVersion.integer(0));
            r.schemaVersion.done();
            return good;
        });
        return v;
    }

private:
    static std::vector<std::unique_ptr<Writer>> workers(std::unique_ptr<Writer> writer) {
        std::vector<std::unique_ptr<Writer>> w;
        w.push_back(std::move(writer));
        return w;
    }

    StoreResult write(WriteStep run) { return writes_.submit(std::move(run)); }

    static std::vector<StoreResult> commitBatch(Writer& w, const std::vector<const WriteStep*>& batch) {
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

    void checkpointLoop() {
        std::unique_lock lock(stopMutex_);
        while (!stopping_) {
            stopCv_.wait_for(lock, std::chrono::milliseconds(kCheckpointMillis));
            lock.unlock();
            checkpointer_->exec("PRAGMA wal_checkpoint(PASSIVE)");
            lock.lock();
        }
    }

    /// Runs `work` on a free read connection (opening one when none is free).
    bool read(const std::function<bool(Reader&)>& work) {
        std::unique_ptr<Reader> reader;
        {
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
        readers_.push_back(std::move(reader));
        return ok;
    }

    std::string path_;
    std::unique_ptr<Connection> checkpointer_;
    GroupCommit<Writer, WriteStep> writes_;

    std::mutex stopMutex_;
    std::condition_variable stopCv_;  // the checkpointer waits here between rounds
    bool stopping_ = false;

    std::mutex readersMutex_;
    std::vector<std::unique_ptr<Reader>> readers_;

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
        !conn->exec("PRAGMA foreign_keys = ON") || !conn->exec("PRAGMA wal_autocheckpoint = 0")) {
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
    return std::make_unique<SqliteStorage>(path, std::move(writer), std::move(checkpointer));
}

}  // namespace th::service
