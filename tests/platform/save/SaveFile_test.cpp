/*
 * Runs the file functions and the folder lock against real files in a fresh folder per test, and
 * checks both the result and the message for the player or log. Writes are judged by what is left
 * on disk: the target holds the old or the new bytes whole, and no temporary file stays behind.
 * The failures are real ones, made with a FIFO, symbolic links, a size limit or a missing folder.
 */
#include "platform/save/SaveFile.h"

#include "platform/save/SaveTestSupport.h"

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;
using SaveFileTest = th::test::SaveFolderTest;

TEST_F(SaveFileTest, ReadsAreBoundedAndNameTheFile) {
    th::test::writeBytes(file("big.gd"), std::vector<std::uint8_t>(1000, 7));
    std::vector<std::uint8_t> out;
    std::string error;
    // The limit is inclusive: 1000 bytes pass a limit of 1000 and fail one of 999.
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
    // The second content is shorter, so bytes left over from the first 500 would show up in the
    // comparison.
    ASSERT_TRUE(th::writeFileAtomic(file("a.gd"), std::vector<std::uint8_t>{2, 3}, error)) << error;
    EXPECT_EQ(th::test::readBytes(file("a.gd")), (std::vector<std::uint8_t>{2, 3}));
    EXPECT_EQ(th::test::filesIn(folder), std::vector<std::string>{"a.gd"});
    // The parent folder does not exist. The message names the temporary file, which is made beside
    // the target and is the first thing to fail.
    EXPECT_FALSE(th::writeFileAtomic(file("none/a.gd"), std::vector<std::uint8_t>{1}, error));
    EXPECT_THAT(error, HasSubstr("none/a.gd.tmp."));
}

TEST_F(SaveFileTest, ReadsRefuseAFifoAtOnceInsteadOfWaitingForAWriter) {
    // Opening a FIFO for reading normally blocks until a writer opens it, so a wrong order of
    // checks would show as a test that hangs.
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
    // Temporary names carry the process id and a number. With 0 to 3 taken, the write has to pass
    // over names that exist instead of opening them.
    for (int n = 0; n < 4; ++n) {
        std::string name = file("p.gd.tmp." + std::to_string(::getpid()) + "." + std::to_string(n));
        ASSERT_EQ(::symlink(victim.c_str(), name.c_str()), 0);
    }
    std::string error;
    ASSERT_TRUE(th::writeFileAtomic(file("p.gd"), std::vector<std::uint8_t>{1, 2}, error)) << error;
    EXPECT_EQ(th::test::readBytes(victim), std::vector<std::uint8_t>{9});
    std::error_code ec;
    // Renaming a planted link over the target would leave p.gd as a link. A missing file gives
    // false here too, so the next check proves that p.gd exists.
    EXPECT_FALSE(std::filesystem::is_symlink(file("p.gd"), ec));
    EXPECT_EQ(th::test::readBytes(file("p.gd")), (std::vector<std::uint8_t>{1, 2}));
}

TEST_F(SaveFileTest, AWriteOnAFullDiskFailsAndKeepsTheOldFile) {
    std::string error;
    ASSERT_TRUE(th::writeFileAtomic(file("a.gd"), std::vector<std::uint8_t>{1}, error));
    {
        // The limit holds for the whole process, so the inner scope lifts it before the checks.
        // The 100 bytes cannot fit in 16, and the write fails partway.
        th::test::FileSizeLimit full(16);
        EXPECT_FALSE(th::writeFileAtomic(file("a.gd"), std::vector<std::uint8_t>(100, 2), error));
    }
    EXPECT_THAT(error, HasSubstr("cannot write"));
    EXPECT_EQ(th::test::readBytes(file("a.gd")), std::vector<std::uint8_t>{1});
    EXPECT_EQ(th::test::filesIn(folder), std::vector<std::string>{"a.gd"});
}

TEST_F(SaveFileTest, OneProcessAtATimeHoldsTheFolderAndClearsWhatKilledCopiesLeft) {
    th::test::writeBytes(file("PlayerData3.gd.tmp.12345.0"), {1});  // a copy killed while saving
    th::test::writeBytes(file("PlayerData3.gd"), {2});
    std::string message;
    // Held by pointer so that the lock can be released in the middle of the test.
    auto first = std::make_unique<th::FolderLock>();
    ASSERT_EQ(first->acquire(folder, message), th::FolderLock::Result::Held) << message;
    // The stale temporary file is gone and the save itself stays. filesIn sorts, so this order
    // needs a lock file name that sorts before "PlayerData3.gd".
    EXPECT_EQ(th::test::filesIn(folder), (std::vector<std::string>{th::kLockFileName, "PlayerData3.gd"}));

    // Locks belong to open files, so a second lock in this process stands for a second copy of the game.
    th::FolderLock second;
    EXPECT_EQ(second.acquire(folder, message), th::FolderLock::Result::Busy);
    EXPECT_THAT(message,
                HasSubstr("in use by another running copy of the game (process " + std::to_string(::getpid()) + ")"));
    EXPECT_THAT(message, HasSubstr("--save-dir"));
    first.reset();
    EXPECT_EQ(second.acquire(folder, message), th::FolderLock::Result::Held);

    // A folder that cannot be locked is told apart from one in use: the result is Unavailable, not
    // Busy, and the message speaks of going on.
    th::FolderLock nowhere;
    EXPECT_EQ(nowhere.acquire(file("no-such-folder"), message), th::FolderLock::Result::Unavailable);
    EXPECT_THAT(message, HasSubstr("going on without"));
}

TEST_F(SaveFileTest, MoveAsideTakesTheFirstFreeNumber) {
    th::test::writeBytes(file("x.gd"), {1});
    th::test::writeBytes(file("x.gd.damaged-1"), {0});
    std::string error;
    EXPECT_EQ(th::moveAside(file("x.gd"), error), file("x.gd.damaged-2"));
    EXPECT_EQ(th::test::readBytes(file("x.gd.damaged-2")), std::vector<std::uint8_t>{1});
    // The file has already been moved, so the rename fails. An empty name is the sign of failure,
    // with the reason in `error`.
    EXPECT_EQ(th::moveAside(file("x.gd"), error), "");
    EXPECT_THAT(error, HasSubstr("cannot rename"));
}

}  // namespace
