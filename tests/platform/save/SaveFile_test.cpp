/*
 * Exercises the save folder's file handling on real files: bounded reads, whole-file replacement,
 * the lock that keeps a second copy of the game out, removal of leftover temporaries and moving a
 * file aside. The fixture supplies `folder` and `file()`, which turns a name into a path inside
 * it. Calls report failure through their result and put the reason in a string, so the tests check
 * both. Lock contention is tested with a forked child, or with a second open of the lock file in
 * the same process.
 */
#include "platform/save/SaveFile.h"

#include "platform/save/SaveTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

namespace {

using ::testing::HasSubstr;
using SaveFileTest = th::test::SaveFolderTest;

TEST_F(SaveFileTest, ReadsAreBoundedAndNameTheFile) {
    th::test::writeBytes(file("big.gd"), std::vector<std::uint8_t>(1000, 7));
    std::vector<std::uint8_t> out;
    std::string error;
    // The limit is inclusive: 1000 bytes pass with a limit of 1000 and fail with 999.
    EXPECT_TRUE(th::readWholeFile(file("big.gd"), out, error, 1000));
    EXPECT_EQ(out.size(), 1000u);
    EXPECT_FALSE(th::readWholeFile(file("big.gd"), out, error, 999));
    EXPECT_THAT(error, HasSubstr("more than such a file can be"));
    EXPECT_FALSE(th::readWholeFile(folder, out, error));
    EXPECT_THAT(error, HasSubstr("not a regular file"));
    EXPECT_FALSE(th::readWholeFile(file("missing.gd"), out, error));
    EXPECT_THAT(error, HasSubstr(file("missing.gd")));
}

TEST_F(SaveFileTest, AtomicWriteReplacesWholeFilesAndLeavesNoTemporary) {
    std::string error;
    ASSERT_TRUE(th::writeFileAtomic(file("a.gd"), std::vector<std::uint8_t>(500, 1), error)) << error;
    // The second write is shorter on purpose. Overwriting 500 bytes in place without truncating
    // would leave 498 old ones behind the new two.
    ASSERT_TRUE(th::writeFileAtomic(file("a.gd"), std::vector<std::uint8_t>{2, 3}, error)) << error;
    EXPECT_EQ(th::test::readBytes(file("a.gd")), (std::vector<std::uint8_t>{2, 3}));
    EXPECT_EQ(th::test::filesIn(folder), std::vector<std::string>{"a.gd"});
    // The folder "none" does not exist, so the write already fails at its temporary, and the error
    // names that path rather than the target.
    EXPECT_FALSE(th::writeFileAtomic(file("none/a.gd"), std::vector<std::uint8_t>{1}, error));
    EXPECT_THAT(error, HasSubstr("none/a.gd.tmp."));
}

TEST_F(SaveFileTest, ReadsRefuseAFifoAtOnceInsteadOfWaitingForAWriter) {
    // A plain blocking open of a FIFO for reading waits until someone opens it for writing, so a
    // regression here shows up as a hanging test, not a failed check.
    ASSERT_EQ(::mkfifo(file("CorvaneScores3.gd").c_str(), 0644), 0);
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_FALSE(th::readWholeFile(file("CorvaneScores3.gd"), out, error));  // returns: no writer needed
    EXPECT_THAT(error, HasSubstr("not a regular file"));
}

TEST_F(SaveFileTest, PlantedTemporaryLinksAreNeitherFollowedNorReplaced) {
    // A link where the old fixed temporary name was, and links in the way of
    // the names of this process: the save goes to a fresh file of its own.
    const std::string victim = file("victim");
    th::test::writeBytes(victim, {9});
    ASSERT_EQ(::symlink(victim.c_str(), file("p.gd.tmp").c_str()), 0);
    for (int n = 0; n < 4; ++n) {
        std::string name = file("p.gd.tmp." + std::to_string(::getpid()) + "." + std::to_string(n));
        ASSERT_EQ(::symlink(victim.c_str(), name.c_str()), 0);
    }
    std::string error;
    ASSERT_TRUE(th::writeFileAtomic(file("p.gd"), std::vector<std::uint8_t>{1, 2}, error)) << error;
    EXPECT_EQ(th::test::readBytes(victim), std::vector<std::uint8_t>{9});
    std::error_code ec;
    // Had the writer taken a planted link as its temporary, renaming it would have made the save
    // itself a link to the victim.
    EXPECT_FALSE(std::filesystem::is_symlink(file("p.gd"), ec));
    EXPECT_EQ(th::test::readBytes(file("p.gd")), (std::vector<std::uint8_t>{1, 2}));
}

TEST_F(SaveFileTest, AWriteOnAFullDiskFailsAndKeepsTheOldFile) {
    std::string error;
    ASSERT_TRUE(th::writeFileAtomic(file("a.gd"), std::vector<std::uint8_t>{1}, error));
    {
        // The 100 bytes below exceed this limit of 16. The inner block keeps the limit to this one
        // write.
        th::test::FileSizeLimit full(16);
        EXPECT_FALSE(th::writeFileAtomic(file("a.gd"), std::vector<std::uint8_t>(100, 2), error));
    }
    EXPECT_THAT(error, HasSubstr("cannot write"));
    EXPECT_EQ(th::test::readBytes(file("a.gd")), std::vector<std::uint8_t>{1});
    // The failed write must also clear away its own temporary.
    EXPECT_EQ(th::test::filesIn(folder), std::vector<std::string>{"a.gd"});
}

/// A second process that takes the lock of `folder` and holds it until
/// release(): stands for another running copy of the game.
class OtherProcess {
public:
    explicit OtherProcess(const std::string& folder) {
        // `up` carries one byte from child to parent, the outcome of the lock attempt. `hold`
        // never carries data: the child blocks reading it until the parent's end closes. Each side
        // closes the ends it does not use, because a leftover copy of a write end would keep the
        // reader from ever seeing end of file.
        int up[2], hold[2];
        if (::pipe(up) != 0 || ::pipe(hold) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(hold[1]);
            th::FolderLock lock;
            std::string message;
            char held = lock.acquire(folder, message) == th::FolderLock::Result::Held ? 'H' : 'N';
            (void)!::write(up[1], &held, 1);
            char ignored;
            (void)!::read(hold[0], &ignored, 1);  // until the parent closes its end
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(hold[0]);
        hold_ = hold[1];
        char c = 0;
        // Blocks until the child has tried the lock, so held() is settled once the constructor
        // returns. If the fork failed or the child died early, the read gives 0 bytes and held()
        // stays false.
        held_ = ::read(up[0], &c, 1) == 1 && c == 'H';
        ::close(up[0]);
    }
    ~OtherProcess() { release(); }
    bool held() const { return held_; }
    pid_t pid() const { return pid_; }
    // The pipe must close before the wait, since the child exits only on end of file; the other
    // order would deadlock. After waitpid the child is gone and its lock with it. Resetting both
    // fields makes a second call, such as the destructor's, do nothing.
    void release() {
        if (hold_ >= 0) ::close(hold_);
        hold_ = -1;
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int hold_ = -1;
    // Records the outcome at construction and stays true after release().
    bool held_ = false;
};

TEST_F(SaveFileTest, TheFolderIsLockedWhateverStandsUnderTheOldLockFilesName) {
    struct Case {
        const char* what;
        void (*plant)(const std::string& path);
    } cases[] = {
        {"nothing", [](const std::string&) {}},
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"a dangling link", [](const std::string& p) { std::filesystem::create_symlink("gone", p); }},
        {"an older build's file, not held",
         [](const std::string& p) {
             // The number in the file claims nothing by itself: no process has this file locked,
             // so the folder must still be free.
             th::test::writeBytes(p, {'7', '\n'});
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string saves = file("saves-" + std::to_string(++n));
        std::filesystem::create_directory(saves);
        c.plant(saves + "/" + th::kLockFileName);
        // Taken after planting and before any locking, so the last check also notices a file
        // "gone" created by opening through the dangling link.
        const auto before = th::test::filesIn(saves);
        std::string message;
        {
            // Its destructor waits for the child to end, so `next` below cannot race with a lock
            // still held.
            OtherProcess first(saves);
            ASSERT_TRUE(first.held());
            th::FolderLock second;
            EXPECT_EQ(second.acquire(saves, message), th::FolderLock::Result::Busy);
            EXPECT_THAT(message, HasSubstr("in use by another running copy of the game"));
            EXPECT_THAT(message, HasSubstr("--save-dir"));
            // The holder's number is expected only where the system lists locks in this file.
            if (std::filesystem::exists("/proc/locks")) {
                EXPECT_THAT(message, HasSubstr("(process " + std::to_string(first.pid()) + ")"));
            }
        }
        // Locks go with their process; nothing was added to the folder.
        th::FolderLock next;
        EXPECT_EQ(next.acquire(saves, message), th::FolderLock::Result::Held) << message;
        EXPECT_EQ(th::test::filesIn(saves), before);
    }
}

TEST_F(SaveFileTest, AnOlderBuildHoldingItsLockFileKeepsTheFolder) {
    // Older builds lock only ".tarnhold-lock" and write their process number into it.
    th::test::writeBytes(file(th::kLockFileName), {'4', '2', '\n'});
    // flock belongs to the open file, not the process, so this descriptor conflicts with the one
    // acquire() opens even though both are in this process.
    int older = ::open(file(th::kLockFileName).c_str(), O_RDWR);
    ASSERT_GE(older, 0);
    ASSERT_EQ(::flock(older, LOCK_EX | LOCK_NB), 0);
    std::string message;
    th::FolderLock lock;
    EXPECT_EQ(lock.acquire(folder, message), th::FolderLock::Result::Busy);
    // 42 is read from the file's text; the real holder is this test process.
    EXPECT_THAT(message, HasSubstr("(process 42)"));
    ::close(older);
    // Closing the descriptor dropped the old lock, and the same FolderLock object can be tried
    // again after Busy.
    EXPECT_EQ(lock.acquire(folder, message), th::FolderLock::Result::Held) << message;
    // Held by this build, the file's lock turns an older build away too.
    int later = ::open(file(th::kLockFileName).c_str(), O_RDWR);
    ASSERT_GE(later, 0);
    EXPECT_NE(::flock(later, LOCK_EX | LOCK_NB), 0);
    ::close(later);

    th::FolderLock nowhere;
    EXPECT_EQ(nowhere.acquire(file("no-such-folder"), message), th::FolderLock::Result::Unavailable);
    EXPECT_THAT(message, HasSubstr("cannot open the save folder"));
}

TEST_F(SaveFileTest, TakingTheFolderRemovesOnlyTemporariesOfWritersThatAreGone) {
    // The child must also be reaped with waitpid, as an unreaped process still occupies its
    // number.
    pid_t gone = ::fork();  // a process number that no longer runs
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone), live = std::to_string(::getppid()),
                      self = std::to_string(::getpid());
    // A name qualifies only with something before ".tmp.", then the number of a process that is
    // gone, then a final number. The entries marked false each miss part of that, such as ".x" at
    // the end or a value too large for a process number.
    struct Case {
        std::string name;
        bool removed;
    } cases[] = {
        {"PlayerData3.gd.tmp." + dead + ".0", true},  // a copy killed while saving
        {"device_uid.txt.tmp." + dead + ".12", true},
        {"PlayerData3.gd.tmp." + live + ".1", false},     // a live process's write
        {"CorvaneScores3.gd.tmp." + self + ".3", false},  // this process's, maybe in flight
        {"PlayerData3.gd.tmp.99999999999999999999.1", false},
        {"holiday.tmp.jpg", false},
        {"notes.tmp." + dead, false},
        {"notes.tmp." + dead + ".x", false},
        {".tmp." + dead + ".1", false},
        {"PlayerData3.gd", false},
    };
    for (const auto& c : cases) th::test::writeBytes(file(c.name), {1});
    // The folder and the link have qualifying names with a dead number, yet must stay: only
    // regular files are removed.
    std::filesystem::create_directory(file("folder.tmp." + dead + ".1"));
    std::filesystem::create_symlink("PlayerData3.gd", file("link.gd.tmp." + dead + ".1"));
    std::string message;
    th::FolderLock lock;
    // The cleanup happens inside acquire(), so taking the lock is all that triggers it.
    ASSERT_EQ(lock.acquire(folder, message), th::FolderLock::Result::Held) << message;
    for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(file(c.name)), !c.removed) << c.name;
    EXPECT_TRUE(std::filesystem::is_directory(file("folder.tmp." + dead + ".1")));
    EXPECT_TRUE(std::filesystem::is_symlink(file("link.gd.tmp." + dead + ".1")));
}

TEST_F(SaveFileTest, MoveAsideTakesTheFirstFreeNumber) {
    th::test::writeBytes(file("x.gd"), {1});
    th::test::writeBytes(file("x.gd.damaged-1"), {0});
    std::string error;
    // "damaged-1" is taken, so the file becomes "damaged-2" and the new path is returned.
    EXPECT_EQ(th::moveAside(file("x.gd"), error), file("x.gd.damaged-2"));
    EXPECT_EQ(th::test::readBytes(file("x.gd.damaged-2")), std::vector<std::uint8_t>{1});
    // The first call moved x.gd away, so nothing is left to rename; an empty path signals the
    // failure.
    EXPECT_EQ(th::moveAside(file("x.gd"), error), "");
    EXPECT_THAT(error, HasSubstr("cannot rename"));
}

}  // namespace
