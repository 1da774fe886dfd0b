// tarnhold-verify as deployed: a process on the service's database. A
// verifier killed (SIGKILL) while it holds a job loses nothing: the job
// returns to the queue when its lease ends and the next verifier verifies
// it; the game then shows on the board, marked verified.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "RecordedGames.h"

namespace th::verify::test {
namespace {

using namespace th::service;
using namespace th::service::test;

/// Starts `args` with its standard error on a pipe; the pid, and the pipe's
/// read end as a stream.
std::pair<pid_t, FILE*> start(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return {-1, nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    return {pid, fdopen(fds[0], "r")};
}

class VerifyProcessTest : public ::testing::TestWithParam<EngineKind> {};

TEST_P(VerifyProcessTest, AVerifierKilledMidJobLosesNoJob) {
    TestDatabase db(GetParam());
    TH_SKIP_UNLESS_AVAILABLE(db);
    const PlayedGame played = playGame(2, 11, 4000);
    auto storage = db.open();
    ASSERT_NE(storage, nullptr);
    GamePost g = played.posted;
    g.deviceUid = device(1);
    g.state = VerifyState::Pending;
    g.record = recordField(played.record);
    g.recordVersion = Verifier::version();
    g.recordData = dataFingerprint(TARNHOLD_DATA_DIR);
    ASSERT_EQ(storage->storeGame(g), StoreResult::Stored);

    // The first verifier stops itself once it holds the job, and is killed
    // there (in a scratch folder of the test's, which a killed process
    // cannot remove itself).
    TempDir scratch("tarnhold-verify-killed-");
    auto [pid, err] = start({TARNHOLD_VERIFY_BIN, "--db", db.url(), "--once", "--lease", "2", "--wall", "1",
                             "--stop-after-claim", "--scratch", scratch.path().string()});
    ASSERT_GT(pid, 0);
    char line[512];
    bool claimed = false;
    while (!claimed && std::fgets(line, sizeof line, err)) claimed = std::strstr(line, "claimed game") != nullptr;
    ASSERT_TRUE(claimed) << "the verifier claimed nothing";
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    std::fclose(err);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(storage->queuedJobs(Verifier::version(), g.recordData), 1) << "the job is still queued";
    EXPECT_TRUE(storage->board(2, 100)->empty()) << "not shown before it is verified";

    // The next one waits for the lease and verifies it.
    auto [next, nextErr] = start({TARNHOLD_VERIFY_BIN, "--db", db.url(), "--drain", "--poll", "50"});
    ASSERT_GT(next, 0);
    std::string log;
    while (std::fgets(line, sizeof line, nextErr)) log += line;
    std::fclose(nextErr);
    waitpid(next, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_NE(log.find(" verified ("), std::string::npos) << log;
    EXPECT_EQ(storage->queuedJobs(Verifier::version(), g.recordData), 0);
    const auto board = storage->board(2, 100);
    ASSERT_EQ(board->size(), 1u);
    EXPECT_TRUE(board->front().verified);
    EXPECT_EQ(board->front().finalScore, g.finalScore);
}

INSTANTIATE_TEST_SUITE_P(Engines, VerifyProcessTest, ::testing::Values(EngineKind::Sqlite, EngineKind::Postgres),
                         engineName);

}  // namespace
}  // namespace th::verify::test
