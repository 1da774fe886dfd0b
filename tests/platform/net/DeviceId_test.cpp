// The device id: made once per data folder, stored and read back, a broken
// or unsafe file replaced, and one for the run when it cannot be stored.
#include "platform/net/DeviceId.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

namespace th {
namespace {

class DeviceIdTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = persistentDataPath();
        oldSink_ = setLogSink([this](LogLevel, std::string_view m) { logs.emplace_back(m); });
    }
    void TearDown() override {
        flushDeviceIdentifier();  // no write lands in a folder about to go
        setPersistentDataPath(old_);
        setLogSink(oldSink_);
        for (const auto& d : dirs_) test::removeTempDir(d);
    }
    /// A fresh data folder path that does not exist yet, never used before
    /// by this process (an id that could not be stored is remembered per
    /// folder for the run).
    std::string freshFolder() {
        dirs_.push_back(test::uniqueTempDir("tarnhold-deviceid-"));
        return (dirs_.back() / "data").string();
    }
    static std::string stored(const std::string& folder) {
        flushDeviceIdentifier();
        std::ifstream in(std::filesystem::path(folder) / kDeviceIdFile);
        std::string s;
        std::getline(in, s);
        return s;
    }
    std::vector<std::string> logs;

private:
    std::string old_;
    LogSink oldSink_;
    std::vector<std::filesystem::path> dirs_;
};

TEST_F(DeviceIdTest, MadeOnceStoredAndStable) {
    std::string a = freshFolder();
    setPersistentDataPath(a);
    std::string id = deviceIdentifier();
    EXPECT_TRUE(isDeviceIdentifier(id)) << id;
    EXPECT_EQ(stored(a), id);
    EXPECT_EQ(deviceIdentifier(), id);

    std::string b = freshFolder();  // another installation gets another id
    setPersistentDataPath(b);
    EXPECT_NE(deviceIdentifier(), id);
    EXPECT_TRUE(logs.empty());
}

TEST_F(DeviceIdTest, AStoredIdIsReadAndABrokenOneReplaced) {
    std::string good = freshFolder();
    std::filesystem::create_directories(good);
    std::ofstream(std::filesystem::path(good) / kDeviceIdFile) << "0123456789abcdef0123456789abcdef\n";
    setPersistentDataPath(good);
    EXPECT_EQ(deviceIdentifier(), "0123456789abcdef0123456789abcdef");

    std::string broken = freshFolder();
    std::filesystem::create_directories(broken);
    std::ofstream(std::filesystem::path(broken) / kDeviceIdFile) << "0123-not-an-id";
    setPersistentDataPath(broken);
    std::string id = deviceIdentifier();
    EXPECT_TRUE(isDeviceIdentifier(id));
    EXPECT_EQ(stored(broken), id);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("not a device identifier"), std::string::npos);
}

TEST_F(DeviceIdTest, AFifoOrAPlantedLinkInTheFoldersWayIsNeitherWaitedForNorFollowed) {
    std::string folder = freshFolder();
    std::filesystem::create_directories(folder);
    const auto file = std::filesystem::path(folder) / kDeviceIdFile;
    const auto victim = std::filesystem::path(folder) / "victim";
    std::ofstream(victim) << "keep";
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    std::filesystem::create_symlink(victim, file.string() + ".tmp");
    setPersistentDataPath(folder);
    std::string id = deviceIdentifier();  // returns without a writer on the FIFO
    EXPECT_TRUE(isDeviceIdentifier(id));
    EXPECT_EQ(stored(folder), id);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
    std::ifstream in(victim);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "keep");
}

TEST_F(DeviceIdTest, AnIdThatCannotBeStoredLastsForTheRun) {
    std::string notAFolder = freshFolder();
    std::ofstream(notAFolder) << "a file where the data folder should be";
    setPersistentDataPath(notAFolder);
    std::string id = deviceIdentifier();
    EXPECT_TRUE(isDeviceIdentifier(id));
    EXPECT_EQ(deviceIdentifier(), id);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("for this run only"), std::string::npos);
}

TEST(DeviceIdFormat, OnlyThirtyTwoLowerHexDigits) {
    EXPECT_TRUE(isDeviceIdentifier("0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(isDeviceIdentifier("0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_FALSE(isDeviceIdentifier("0123456789abcdef0123456789abcde"));
    EXPECT_FALSE(isDeviceIdentifier(""));
}

}  // namespace
}  // namespace th
