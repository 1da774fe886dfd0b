#include "platform/save/SaveFile.h"

#include "platform/save/SaveTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;
using SaveFileTest = th::test::SaveFolderTest;

TEST_F(SaveFileTest, ReadsAreBoundedAndNameTheFile) {
    th::test::writeBytes(file("big.gd"), std::vector<std::uint8_t>(1000, 7));
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(th::readWholeFile(file("big.gd"), out, error, 1000));
    EXPECT_EQ(out.size(), 1000u);
    EXPECT_FALSE(th::readWholeFile(file("big.gd"), out, error, 999));
    EXPECT_THAT(error, HasSubstr("more than a save file can be"));
    EXPECT_FALSE(th::readWholeFile(folder, out, error));
    EXPECT_THAT(error, HasSubstr("not a regular file"));
    EXPECT_FALSE(th::readWholeFile(file("missing.gd"), out, error));
    EXPECT_THAT(error, HasSubstr(file("missing.gd")));
}

TEST_F(SaveFileTest, AtomicWriteReplacesWholeFilesAndLeavesNoTemporary) {
    std::string error;
    ASSERT_TRUE(th::writeFileAtomic(file("a.gd"), std::vector<std::uint8_t>(500, 1), error)) << error;
    ASSERT_TRUE(th::writeFileAtomic(file("a.gd"), std::vector<std::uint8_t>{2, 3}, error)) << error;
    EXPECT_EQ(th::test::readBytes(file("a.gd")), (std::vector<std::uint8_t>{2, 3}));
    EXPECT_EQ(th::test::filesIn(folder), std::vector<std::string>{"a.gd"});
    EXPECT_FALSE(th::writeFileAtomic(file("none/a.gd"), std::vector<std::uint8_t>{1}, error));
    EXPECT_THAT(error, HasSubstr("none/a.gd.tmp"));
}

TEST_F(SaveFileTest, MoveAsideTakesTheFirstFreeNumber) {
    th::test::writeBytes(file("x.gd"), {1});
    th::test::writeBytes(file("x.gd.damaged-1"), {0});
    std::string error;
    EXPECT_EQ(th::moveAside(file("x.gd"), error), file("x.gd.damaged-2"));
    EXPECT_EQ(th::test::readBytes(file("x.gd.damaged-2")), std::vector<std::uint8_t>{1});
    EXPECT_EQ(th::moveAside(file("x.gd"), error), "");
    EXPECT_THAT(error, HasSubstr("cannot rename"));
}

}  // namespace
