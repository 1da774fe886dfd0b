// The profile file beside the saves (last user name, avatar part choices):
// what is written is read back, and a damaged or hand-edited file gives a
// clear warning and only the entries that can be trusted.
#include "progress/PlayerProfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../platform/core/CoreTestSupport.h"
#include "TempDir.h"
#include "platform/core/Paths.h"

namespace th::test {
namespace {

class PlayerProfileTest : public EngineTest {
protected:
    // The path in force is remembered before it is replaced, so TearDown can put it back for later
    // tests. The member dir is constructed before SetUp runs, so its folder can be used here.
    void SetUp() override {
        EngineTest::SetUp();
        oldSaveDir_ = persistentDataPath();
        setPersistentDataPath(dir.path().string());
    }
    void TearDown() override {
        setPersistentDataPath(oldSaveDir_);
        EngineTest::TearDown();
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // test calls Load. Opening truncates, so a second call replaces the first text.
    void write(const std::string& text) const {
        std::ofstream(dir.path() / PlayerProfile::fileName, std::ios::binary) << text;
    }
    TempDir dir{"tarnhold-profile-"};

private:
    std::string oldSaveDir_;
};

TEST_F(PlayerProfileTest, WhatIsSavedIsLoadedBack) {
    PlayerProfile p;
    p.username = "Ysolde";
    p.pendingUsername = "Ysolde II";
    p.avatarParts["Hat"] = AvatarPartChoice{"default", 3};
    ASSERT_TRUE(p.Save());
    const PlayerProfile q = PlayerProfile::Load();
    EXPECT_EQ(q.username, "Ysolde");
    EXPECT_EQ(q.pendingUsername, "Ysolde II");
    // A name still pending wins over the accepted one.
    EXPECT_EQ(q.nameInUse(), "Ysolde II");
    ASSERT_EQ(q.avatarParts.count("Hat"), 1u);
    EXPECT_EQ(q.avatarParts.at("Hat").sheetName, "default");
    EXPECT_EQ(q.avatarParts.at("Hat").spriteNum, 3);
    EXPECT_TRUE(logs.empty());
}

TEST_F(PlayerProfileTest, AFileThatIsNotAnObjectIsSetAsideWithAWarning) {
    // The texts are JSON cut off in the middle, valid JSON whose top level is an array, and an
    // empty file.
    for (const char* text : {"{\"username\": ", "[1, 2]", ""}) {
        SCOPED_TRACE(text);
        // Without this, the warning of an earlier pass would satisfy the check below.
        logs.clear();
        write(text);
        const PlayerProfile p = PlayerProfile::Load();
        EXPECT_TRUE(p.username.empty());
        EXPECT_TRUE(p.avatarParts.empty());
        EXPECT_TRUE(logged("the profile starts empty"));
        EXPECT_FALSE(std::filesystem::exists(dir.path() / PlayerProfile::fileName)) << "kept aside, not reread";
    }
}

TEST_F(PlayerProfileTest, EntriesThatCannotBeTrustedAreLeftOut) {
    // Hat fails on its sheet name, Hair on a negative sprite, Beard on a fraction, Top/.. on its
    // part name and Eyes on not being an object. Only Nose stays: a bad entry must not cost the
    // good one.
    write(R"({"username": 7, "usernamePending": true,
              "avatarParts": {"Hat": {"sheet": "../../etc", "sprite": 1},
                              "Hair": {"sheet": "default", "sprite": -1},
                              "Beard": {"sheet": "default", "sprite": 1.5},
                              "Top/..": {"sheet": "default", "sprite": 1},
                              "Eyes": "default",
                              "Nose": {"sheet": "default", "sprite": 2}}})");
    const PlayerProfile p = PlayerProfile::Load();
    EXPECT_TRUE(p.username.empty());
    EXPECT_EQ(p.pendingUsername, "") << "nothing to send without a name";
    ASSERT_EQ(p.avatarParts.size(), 1u);
    EXPECT_EQ(p.avatarParts.at("Nose").spriteNum, 2);
}

TEST_F(PlayerProfileTest, AnEarlierBuildsUnansweredNameLoadsAsPendingNotAsAccepted) {
    // With the flag usernamePending set, Zed becomes the pending name and the accepted one stays
    // empty. A file with pendingUsername holds both names, and both load as they stand.
    const struct {
        const char* file;
        const char* accepted;
        const char* pending;
    } cases[] = {
        {R"({"username": "Zed", "usernamePending": true})", "", "Zed"},
        {R"({"username": "Zed", "usernamePending": false})", "Zed", ""},
        {R"({"username": "Zed", "pendingUsername": "Zedd"})", "Zed", "Zedd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        write(c.file);
        const PlayerProfile p = PlayerProfile::Load();
        EXPECT_EQ(p.username, c.accepted);
        EXPECT_EQ(p.pendingUsername, c.pending);
    }
}

}  // namespace
}  // namespace th::test
