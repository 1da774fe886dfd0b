// A PostgreSQL server that stops answering (every process of it stopped
// with SIGSTOP, as a hung machine looks to its clients): every storage call
// fails within the storage's time-out instead of waiting with it, and the
// storage works again once the server goes on. The server is one of this
// test's own, so that the one the other tests share keeps answering.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <sstream>

#include "ServiceTestSupport.h"

namespace th::service::test {
namespace {

/// A throw-away server started with scripts/test-postgres; stopped and
/// removed at the end (after any pause is over).
class PrivateServer {
public:
    PrivateServer() {
        dir_ = "/tmp/tarnhold-pg-hang-" + std::to_string(::getpid());
        const std::string cmd = script() + " start " + dir_ + " 2>&1";
        FILE* out = ::popen(cmd.c_str(), "r");
        if (!out) return;
        char buf[512];
        std::string text;
        while (std::fgets(buf, sizeof buf, out)) text += buf;
        if (::pclose(out) != 0) {
            ADD_FAILURE() << cmd << ": " << text;
            return;
        }
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        url_ = text.substr(text.rfind('\n') + 1);
    }
    ~PrivateServer() {
        signalAll(SIGCONT);
        std::system((script() + " stop " + dir_ + " >/dev/null 2>&1").c_str());
    }
    const std::string& url() const { return url_; }
    /// Stops every process of the server: the postmaster first, so that it
    /// starts no new backend, then its children.
    void pause() { signalAll(SIGSTOP); }
    void resume() { signalAll(SIGCONT); }

private:
    static std::string script() { return std::string(TARNHOLD_TEST_DIR) + "/../scripts/test-postgres"; }

    int postmaster() const {
        std::ifstream pidFile(dir_ + "/data/postmaster.pid");
        int pid = 0;
        pidFile >> pid;
        return pid;
    }
    void signalAll(int signal) const {
        const int parent = postmaster();
        if (parent <= 0) return;
        ::kill(parent, signal);
        DIR* proc = ::opendir("/proc");
        if (!proc) return;
        while (dirent* e = ::readdir(proc)) {
            const int pid = std::atoi(e->d_name);
            if (pid <= 0) continue;
            std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
            std::string line;
            std::getline(stat, line);
            // pid (comm) state ppid ...: the name may hold spaces, the last ')' ends it.
            const auto close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 1));
            std::string state;
            int ppid = 0;
            rest >> state >> ppid;
            if (ppid == parent) ::kill(pid, signal);
        }
        ::closedir(proc);
    }

    std::string dir_, url_;
};

TEST(PostgresHang, EveryCallFailsInTimeWhileTheServerHangsAndTheStorageRecoversAfter) {
    if (std::system("ls -d /usr/lib/postgresql/*/bin >/dev/null 2>&1") != 0) GTEST_SKIP() << "no PostgreSQL server";
    PrivateServer server;
    ASSERT_FALSE(server.url().empty());
    StorageOptions o;
    o.url = server.url();
    o.connections = 4;
    o.timeoutMillis = 1500;
    std::string error;
    auto storage = openStorage(o, &error);
    ASSERT_NE(storage, nullptr) << error;
    const auto ahab = normaliseUsername("Ahab", nullptr).value();
    ASSERT_EQ(storage->registerName(device(1), "Linux", ahab), StoreResult::Stored);
    ASSERT_EQ(storage->storeGame(game(device(1), "Ahab", 7, 500)), StoreResult::Stored);
    ASSERT_TRUE(storage->reachable());

    // Runs `call` on a thread; a call still running after a minute (a hang
    // guard, far past any time-out here) fails the test and lets the server go on.
    auto guarded = [&](auto call) {
        auto running = std::async(std::launch::async, call);
        if (running.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "a storage call waited for the stopped server";
            server.resume();
        }
        return running.get();
    };

    server.pause();
    // More callers than connections: some wait for the pool, all give up.
    std::vector<std::future<StoreResult>> posts;
    std::vector<std::future<bool>> lookups;
    for (int i = 0; i < 8; ++i) {
        posts.push_back(std::async(std::launch::async, [&, i] {
            return guarded([&] { return storage->storeGame(game(device(10 + i), "Pip", 7, 100 + i)); });
        }));
        lookups.push_back(std::async(std::launch::async, [&] {
            return guarded([&] {
                bool failed = false;
                storage->lookupName(device(1), &failed);
                return failed;
            });
        }));
    }
    for (auto& p : posts) EXPECT_EQ(p.get(), StoreResult::Failed);
    for (auto& l : lookups) EXPECT_TRUE(l.get()) << "the lookup reported the database as answering";
    EXPECT_EQ(guarded([&] { return storage->registerName(device(2), "Linux", ahab); }), StoreResult::Failed);
    EXPECT_FALSE(guarded([&] { return storage->board(7, 10).has_value(); }));
    EXPECT_FALSE(guarded([&] { return storage->counts().has_value(); }));
    EXPECT_FALSE(guarded([&] { return storage->reachable(); }));

    server.resume();
    // The probe is the sign that the server answers again (each try waits
    // at most its second); then every call works on fresh connections.
    bool back = false;
    for (int tries = 0; tries < 60 && !back; ++tries) back = guarded([&] { return storage->reachable(); });
    ASSERT_TRUE(back) << "the server did not come back";
    EXPECT_EQ(guarded([&] { return storage->storeGame(game(device(3), "Flask", 7, 900)); }), StoreResult::Stored);
    EXPECT_EQ(guarded([&] { return storage->lookupName(device(1), nullptr); }), "Ahab");
    const auto rows = guarded([&] { return storage->board(7, 100); });
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->front().deviceUid, device(3));
    EXPECT_EQ(rows->front().finalScore, 900);
}

}  // namespace
}  // namespace th::service::test
