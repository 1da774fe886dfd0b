// tarnhold-service as a program under load: killed with SIGKILL it loses no
// game it has acknowledged; stopped with SIGTERM it answers what is in
// flight and exits cleanly. On SQLite, and on PostgreSQL when there is one.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "ServiceTestSupport.h"
#include "TestHttpClient.h"

// Each parameterised test starts the service binary as a child on a database of the test's own,
// learns its port from the child's log, puts clients on it, sends a signal and then looks at the
// exit status, the log or the stored rows. ServiceProcess owns the child, Load owns the posting
// threads and the set of acknowledged devices, and storedDevices reads the table without going
// through the service. Order matters: the process must have ended and Load must have stopped
// before the two sets are compared, because a late answer still adds to the acknowledged one. The
// last test needs no engine and checks runs that end by themselves.
extern char** environ;

namespace th::service::test {
namespace {

/// A tarnhold-service process; killed at the end if still running.
class ServiceProcess {
public:
    ServiceProcess(const std::string& db, const std::string& logFile, std::vector<std::string> extra = {})
        : log_(logFile) {
        // Port 0 lets the system choose a free port, so tests running side by side do not collide;
        // the real number is read back from the log below.
        std::vector<std::string> args = {TARNHOLD_SERVICE_BIN, "--listen", "127.0.0.1:0", "--db", db,
                                         "--address-limit",    "0",        "--threads",   "16"};
        args.insert(args.end(), extra.begin(), extra.end());
        // These pointers lead into the strings of `args`, so `args` must not change or go away
        // before posix_spawn returns. The list has to end in a null pointer.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        // The redirections happen in the child only. Its stderr becomes the log file that
        // logText() reads, and O_APPEND makes each write land at the end of that file.
        posix_spawn_file_actions_addopen(&files, 2, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        EXPECT_EQ(posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&files);
        // The first line names the port once the socket is open.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        static const std::regex listening("listening on http://127\\.0\\.0\\.1:([0-9]+)/service");
        // Three ways out: the port is known, 30 s have passed, or the child has ended, so a
        // service that fails at start does not cost the whole wait.
        while (port_ == 0 && std::chrono::steady_clock::now() < until && running()) {
            std::smatch m;
            // The match holds iterators into `text`, so the string needs a name and must outlive
            // the use of m[1].
            std::string text = logText();
            if (std::regex_search(text, m, listening)) port_ = std::stoi(m[1]);
            else std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // A constructor cannot use the ASSERT macros, so a failed start is only recorded here and
        // leaves the port at 0; the tests that go on to use the port check for that themselves.
        EXPECT_NE(port_, 0) << "the service did not start: " << logText();
    }
    ~ServiceProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    int port() const { return port_; }
    // With WNOHANG waitpid returns 0 at once while the child is still alive, and something else
    // when it has ended or is not ours.
    bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
    void signal(int sig) const { ::kill(pid_, sig); }
    /// Waits up to `guard` for the process to end; false when it still runs.
    bool waitFor(std::chrono::seconds guard, int* status) {
        auto until = std::chrono::steady_clock::now() + guard;
        while (std::chrono::steady_clock::now() < until) {
            // Polled every 20 ms, because waitpid itself takes no time limit. On a time-out `pid_`
            // is kept, so the destructor can still kill the child.
            if (::waitpid(pid_, status, WNOHANG) == pid_) {
                // Once the child is reaped the system may give its number to another process; -1
                // keeps the destructor from signalling that one.
                pid_ = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    /// Waits for the process to end; its exit status.
    int wait() {
        // This is the raw status from waitpid, to be taken apart with WIFEXITED and WEXITSTATUS.
        // The call has no time limit; waitFor() is the one that gives up.
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }
    std::string logText() const {
        std::ifstream in(log_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::string log_;
    pid_t pid_ = -1;
    int port_ = 0;
};

/// Posts games from several threads, each from a device of its own, and
/// keeps the devices whose game the service acknowledged.
class Load {
public:
    explicit Load(int port) {
        for (int t = 0; t < 8; ++t) {
            threads_.emplace_back([this, port, t] {
                TestHttpClient c("127.0.0.1", port);
                for (int i = 0; !stop_; ++i) {
                    // Gives each thread a range of a million numbers, so no two threads share a
                    // device: thread 3 at i = 5 uses 3000005. `i` also grows after a failure, so a
                    // device whose answer was lost is not tried again.
                    std::string d = device(t * 1000000 + i);
                    std::string body;
                    for (const auto& [n, v] : gameFields(d, "Load" + std::to_string(t), 7, i, 1)) {
                        // Names and values are joined without percent-encoding, which works
                        // because these fields hold only letters, digits and underscores.
                        body += (body.empty() ? "" : "&") + n + "=" + v;
                    }
                    auto r = c.post("/service/corvaneGame", {{"Cookie", std::string(kProtocolCookie)}}, body,
                                    "application/x-www-form-urlencoded");
                    // Without an answer nobody can tell whether the game was stored, so the device
                    // is not counted. The short pause keeps the threads from spinning once the
                    // service is gone.
                    if (!r) {
                        ++failures_;
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        continue;
                    }
                    // Only a complete answer that reports success counts as a promise; the device
                    // is added after that answer has been read.
                    if (r->status == 200 && r->body.find("\"success\":true") != std::string::npos) {
                        std::lock_guard lock(mutex_);
                        acked_.insert(d);
                    }
                }
            });
        }
    }
    ~Load() { stop(); }
    // A post under way is finished first and its answer still counted, so `acked_` no longer
    // changes after this returns. The joinable() check lets the destructor call it again after a
    // test has.
    void stop() {
        stop_ = true;
        for (auto& t : threads_) {
            if (t.joinable()) t.join();
        }
    }
    std::size_t acked() {
        std::lock_guard lock(mutex_);
        return acked_.size();
    }
    std::set<std::string> ackedDevices() {
        std::lock_guard lock(mutex_);
        return acked_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> failures_{0};
    std::mutex mutex_;
    std::set<std::string> acked_;
    std::vector<std::thread> threads_;
};

/// The devices that have a stored game, read straight from the database.
std::set<std::string> storedDevices(EngineKind kind, const std::string& url) {
    std::set<std::string> out;
    if (kind == EngineKind::Sqlite) {
        sqlite3* db = nullptr;
        // Cuts the 7 characters of "sqlite:" to leave the file path. Read-only mode also makes a
        // missing file an error where a default open would create an empty one.
        EXPECT_EQ(sqlite3_open_v2(url.substr(7).c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT device_uid FROM games", -1, &st, nullptr), SQLITE_OK);
        while (sqlite3_step(st) == SQLITE_ROW) out.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(db);
    } else {
        PGconn* c = PQconnectdb(url.c_str());
        // The table name needs no schema, since the test URL sets the search path to the schema of
        // this test.
        PGresult* r = PQexec(c, "SELECT device_uid FROM games");
        EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(c);
        for (int i = 0; i < PQntuples(r); ++i) out.insert(PQgetvalue(r, i, 0));
        PQclear(r);
        PQfinish(c);
    }
    return out;
}

bool waitForAcks(Load& load, std::size_t count) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (load.acked() < count && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Counts once more instead of reporting the time-out, so acknowledgements that came in during
    // the last sleep still help.
    return load.acked() >= count;
}

class ServiceProcessTest : public ::testing::TestWithParam<EngineKind> {
protected:
    // A skip in SetUp keeps the test body from running, so no service is started with an empty
    // database URL.
    void SetUp() override { TH_SKIP_UNLESS_AVAILABLE(db); }
    // Checks one direction only. With a and b acknowledged, stored rows a, b, c are fine, since c
    // may have been saved just before its answer was lost; rows a, c count one missing.
    void expectAllAckedStored(Load& load) {
        std::set<std::string> stored = storedDevices(GetParam(), db.url());
        std::size_t missing = 0;
        for (const auto& d : load.ackedDevices()) missing += stored.count(d) == 0;
        EXPECT_EQ(missing, 0u) << "of " << load.acked() << " acknowledged games";
    }
    // Members of the fixture outlive the locals of a test body, so the service process is gone
    // before its database and log folder are removed.
    TestDatabase db{GetParam()};
    TempDir dir;
};

TEST_P(ServiceProcessTest, KilledUnderLoadItLosesNoAcknowledgedGame) {
    // The second round opens the database that the first kill left behind, so recovery is followed
    // by load and another kill.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ServiceProcess service(db.url(), (dir / ("crash-" + std::to_string(round) + ".log")).string());
        ASSERT_NE(service.port(), 0);
        Load load(service.port());
        ASSERT_TRUE(waitForAcks(load, 300));
        // The clients are still posting at this moment, so the kill falls among requests at
        // different stages. Reaping the process next makes sure it writes nothing more before the
        // rows are read.
        service.signal(SIGKILL);
        service.wait();
        load.stop();
        expectAllAckedStored(load);
    }
    // And it starts again on what the crashes left.
    ServiceProcess again(db.url(), (dir / "again.log").string());
    TestHttpClient c("127.0.0.1", again.port());
    auto r =
        c.get("/service/gameData?platform=Linux&game_sid=tarnhold&level=7", {{"Cookie", std::string(kProtocolCookie)}});
    ASSERT_TRUE(r);
    EXPECT_NE(r->body.find("\"success\":true"), std::string::npos) << r->body;
}

TEST_P(ServiceProcessTest, SigtermFinishesWhatIsInFlightAndExitsCleanly) {
    ServiceProcess service(db.url(), (dir / "service.log").string());
    ASSERT_NE(service.port(), 0);
    Load load(service.port());
    ASSERT_TRUE(waitForAcks(load, 200));
    service.signal(SIGTERM);
    int status = service.wait();
    load.stop();
    // WIFEXITED rules out death by a signal, so a service that SIGTERM simply killed fails here,
    // as does one with a non-zero exit code.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << service.logText();
    expectAllAckedStored(load);
    std::string log = service.logText();
    EXPECT_NE(log.find("SIGTERM, finishing the requests in flight"), std::string::npos) << log;
    EXPECT_NE(log.find("tarnhold-service: stopped"), std::string::npos) << log;
    // Load sends this cookie with every post, so a service that logged request headers would be
    // caught here.
    EXPECT_EQ(log.find(kProtocolCookie), std::string::npos) << "the cookie reached the log";
}

/// A raw connection to the service on loopback; -1 when it cannot connect.
int connectTo(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor and has to close it.
    return fd;
}

TEST_P(ServiceProcessTest, SigtermIsNotHeldUpByTricklingOrIdleClients) {
    ServiceProcess service(db.url(), (dir / "service.log").string(), {"--timeout", "1"});
    ASSERT_NE(service.port(), 0);
    // Idle kept-alive connections, and clients sending a header byte now
    // and then for far longer than the time-out.
    std::vector<std::unique_ptr<TestHttpClient>> idle;
    for (int i = 0; i < 8; ++i) {
        idle.push_back(std::make_unique<TestHttpClient>("127.0.0.1", service.port()));
        auto r = idle.back()->get("/health");
        ASSERT_TRUE(r) << idle.back()->lastError();
    }
    // The blank line that ends the headers is left out, so the request never becomes complete,
    // however much of it is sent.
    const std::string request = "GET /service/hints HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(1000, 'a');
    std::vector<int> fds;
    for (int i = 0; i < 8; ++i) {
        fds.push_back(connectTo(service.port()));
        ASSERT_GE(fds.back(), 0);
        ::send(fds.back(), request.data(), 1, MSG_NOSIGNAL);
    }
    // Connections are taken in order: once a later one is answered, the
    // service holds every trickling one.
    TestHttpClient later("127.0.0.1", service.port());
    ASSERT_TRUE(later.get("/health"));
    std::atomic<bool> stop{false};
    std::vector<std::thread> tricklers;
    for (int fd : fds) {
        tricklers.emplace_back([&stop, &request, fd] {
            for (std::size_t i = 1; i < request.size(); ++i) {
                // When the service closes the connection, send fails and the thread ends;
                // MSG_NOSIGNAL turns what would be a SIGPIPE, fatal to the whole test program,
                // into that error.
                if (stop || ::send(fd, &request[i], 1, MSG_NOSIGNAL) != 1) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            ::close(fd);
        });
    }
    service.signal(SIGTERM);
    int status = 0;
    // The tricklers would keep going for 50 s; the service cuts them off
    // after its time-out of 1 s.
    bool ended = service.waitFor(std::chrono::seconds(20), &status);
    // The threads hold references to `stop` and `request`, and destroying a joinable std::thread
    // ends the program. They are therefore joined before the ASSERT below, which may leave the
    // function.
    stop = true;
    for (auto& t : tricklers) t.join();
    ASSERT_TRUE(ended) << "still running 20 s after SIGTERM: " << service.logText();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << service.logText();
    EXPECT_NE(service.logText().find("tarnhold-service: stopped"), std::string::npos) << service.logText();
}

INSTANTIATE_TEST_SUITE_P(Engines, ServiceProcessTest, ::testing::Values(EngineKind::Sqlite, EngineKind::Postgres),
                         engineName);

TEST(ServiceProgram, HelpAndBadOptions) {
    TempDir dir;
    // In this table exit code 2 goes with options refused as written, and 1 with options that read
    // well but cannot be honoured at start.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    } cases[] = {
        {{"--help"}, 0, "--listen HOST:PORT"},
        {{"--listen", "nonsense"}, 2, "--listen needs HOST:PORT"},
        {{"--device-limit", "-3"}, 2, "--device-limit needs a whole number"},
        {{"--frobnicate", "1"}, 2, "unknown option --frobnicate"},
        {{"--listen", "0.0.0.0:0", "--db", "sqlite:" + (dir / "a.db").string()},
         1,
         "plain http only on a loopback address"},
        {{"--hints", (dir / "none.json").string()}, 1, "cannot read the hints file"},
        {{"--site", (dir / "none").string(), "--db", "sqlite:" + (dir / "b.db").string(), "--listen", "127.0.0.1:0"},
         1,
         "not a folder"},
    };
    for (const Case& c : cases) {
        std::string cmd = std::string(TARNHOLD_SERVICE_BIN);
        for (const auto& a : c.args) cmd += " '" + a + "'";
        // Both output streams go to one file, so it does not matter which of them carries the
        // message. The file is emptied for each case, so text from an earlier run cannot match.
        cmd += " > " + (dir / "out").string() + " 2>&1";
        // Blocks until the program ends and returns a wait status, hence WEXITSTATUS below.
        int status = std::system(cmd.c_str());
        std::ifstream in((dir / "out").string());
        std::stringstream s;
        s << in.rdbuf();
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << cmd << "\n" << s.str();
        EXPECT_NE(s.str().find(c.says), std::string::npos) << cmd << "\n" << s.str();
    }
}

}  // namespace
}  // namespace th::service::test
