// Shared pieces of the game-service tests: a private
// PostgreSQL schema per test (so that tests running side by side never meet),
// the storage engines to run a test on, and a service running in this process.
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "service/GameService.h"
#include "service/ServiceRules.h"
#include "service/Storage.h"

namespace th::service::test {

/// The environment variable that names the PostgreSQL server for the tests
/// (ctest starts one for them and sets it; see scripts/test-postgres).
inline constexpr const char* kPostgresEnv = "TARNHOLD_TEST_POSTGRES";

inline std::string postgresUrl() {
    const char* url = std::getenv(kPostgresEnv);
    return url ? url : "";
}

using th::test::TempDir;

/// A schema of its own on the test server; its URL makes every connection
/// work inside it. Dropped at the end.
class PostgresSchema {
public:
    explicit PostgresSchema(const std::string& serverUrl) : server_(serverUrl) {
        static std::atomic<int> n{0};
        name_ = "t" + std::to_string(::getpid()) + "_" + std::to_string(++n);
        exec("SET client_min_messages = warning; DROP SCHEMA IF EXISTS " + name_ + " CASCADE; CREATE SCHEMA " + name_);
        url_ = server_ + (server_.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + name_;
    }
    ~PostgresSchema() { exec("SET client_min_messages = warning; DROP SCHEMA IF EXISTS " + name_ + " CASCADE"); }
    const std::string& url() const { return url_; }
    /// Runs `sql` on the server (test set-up only); false with a failure message.
    bool exec(const std::string& sql) const {
        PGconn* c = PQconnectdb(server_.c_str());
        bool ok = PQstatus(c) == CONNECTION_OK;
        if (ok) {
            PGresult* r = PQexec(c, sql.c_str());
            ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
            if (!ok) ADD_FAILURE() << sql << ": " << PQerrorMessage(c);
            PQclear(r);
        } else {
            ADD_FAILURE() << "cannot connect to " << server_ << ": " << PQerrorMessage(c);
        }
        PQfinish(c);
        return ok;
    }

private:
    std::string server_, name_, url_;
};

/// The engines a storage test runs on.
enum class EngineKind { Sqlite, Postgres };
inline std::string engineName(const ::testing::TestParamInfo<EngineKind>& info) {
    return info.param == EngineKind::Sqlite ? "Sqlite" : "Postgres";
}

/// A database of the given engine, empty, for one test. On PostgreSQL
/// without the server variable the test is skipped.
class TestDatabase {
public:
    explicit TestDatabase(EngineKind kind) {
        if (kind == EngineKind::Sqlite) {
            url_ = "sqlite:" + (dir_ / "service.sqlite3").string();
        } else if (!postgresUrl().empty()) {
            schema_ = std::make_unique<PostgresSchema>(postgresUrl());
            url_ = schema_->url();
        }
    }
    /// False when the engine is not available here (the caller skips).
    bool available() const { return !url_.empty(); }
    const std::string& url() const { return url_; }
    std::unique_ptr<Storage> open(std::string* error = nullptr) const {
        StorageOptions o;
        o.url = url_;
        o.connections = 8;
        std::string why;
        auto s = openStorage(o, &why);
        if (error) *error = why;
        EXPECT_NE(s, nullptr) << why;
        return s;
    }

private:
    TempDir dir_;
    std::unique_ptr<PostgresSchema> schema_;
    std::string url_;
};

#define TH_SKIP_UNLESS_AVAILABLE(db)                                                           \
    if (!(db).available()) {                                                                   \
        GTEST_SKIP() << "no PostgreSQL for the tests: set " << th::service::test::kPostgresEnv \
                     << " to a server address (ctest starts one)";                             \
    }

/// A well-formed game post's fields; tests change single fields of it.
inline FormFields gameFields(const std::string& device, const std::string& name, int level, int score, int bonus) {
    return {{"device_uid", device},
            {"username", name},
            {"platform", "Linux"},
            {"game_sid", "tarnhold"},
            {"mode", "corvane"},
            {"level", std::to_string(level)},
            {"score", std::to_string(score)},
            {"wave", "5"},
            {"seconds", "200"},
            {"taps", "40"},
            {"hits", "30"},
            {"bonus", std::to_string(bonus)},
            {"final_score", std::to_string(score + bonus)}};
}

/// A game as the storage gets it (the rules' checks are the rules' tests):
/// the numbers of gameFields with score = final score.
inline GamePost game(const std::string& device, const std::string& name, int level, int finalScore,
                     const std::string& gameId = "") {
    GamePost g;
    g.deviceUid = device;
    g.username = normaliseUsername(name, nullptr).value_or(Username{});
    g.gameId = gameId;
    g.platform = "Linux";
    g.level = level;
    g.score = g.finalScore = finalScore;
    g.wave = 5;
    g.seconds = 200;
    g.taps = 40;
    g.hits = 30;
    return g;
}

/// A device identifier of the shape the game makes, numbered.
inline std::string device(int n) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%032x", n);
    return buf;
}

/// A game service in this process on a free loopback port, with its log kept.
class RunningService {
public:
    RunningService(Storage& storage, ServiceConfig config = {}, std::vector<std::string> hints = {"Aim low."}) {
        config.host = "127.0.0.1";
        config.port = 0;
        config.threads = 8;
        service_ = std::make_unique<GameService>(config, storage, std::move(hints), [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        });
        std::string error;
        bound_ = service_->bind(&error);
        EXPECT_TRUE(bound_) << error;
        if (bound_) thread_ = std::thread([this] { service_->run(); });
    }
    ~RunningService() {
        service_->stop();
        if (thread_.joinable()) thread_.join();
    }
    int port() const { return service_->port(); }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port()) + "/service"; }
    std::vector<std::string> logLines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::unique_ptr<GameService> service_;
    std::thread thread_;
    bool bound_ = false;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace th::service::test
