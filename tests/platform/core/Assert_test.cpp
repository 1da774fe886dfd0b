// The assert hook: a failed check reaches the installed handler with its
// condition, message and place; without one the program stops on stderr.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/core/Assert.h"

namespace th::test {
namespace {

// A type of its own, so EXPECT_THROW below passes only for what the test's handler throws.
struct Broken : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int checkedHalf(int n) {
    TH_ASSERT(n % 2 == 0, "pass an even number");
    return n / 2;
}

TEST(Assert, AFailedCheckReachesTheHandlerWithItsConditionMessageAndPlace) {
    AssertFailure seen;
    std::string condition, message, file;
    // The handler captures locals of this test by reference, so the old one must be put back
    // before they go out of scope.
    AssertHandler old = setAssertHandler([&](const AssertFailure& f) {
        condition = f.condition;
        message = f.message;
        file = f.file;
        seen.line = f.line;
        // Throwing leaves checkedHalf before its return; a handler that simply returns ends in the
        // program stopping, as the death test shows.
        throw Broken("contract");
    });
    EXPECT_EQ(checkedHalf(4), 2);
    EXPECT_TRUE(condition.empty()) << "a passing check reports nothing";
    EXPECT_THROW(checkedHalf(3), Broken);
    EXPECT_EQ(condition, "n % 2 == 0");
    EXPECT_EQ(message, "pass an even number");
    EXPECT_NE(file.find("Assert_test.cpp"), std::string::npos);
    EXPECT_GT(seen.line, 0);
    setAssertHandler(old);
}

TEST(AssertDeathTest, WithoutAHandlerOrWhenTheHandlerReturnsTheProgramStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(checkedHalf(5), "Assert_test.cpp:[0-9]+: TH_ASSERT\\(n % 2 == 0\\) failed: pass an even number");
    // Installed inside the dying statement, the handler exists only in the child process, and the
    // parent keeps its own.
    EXPECT_DEATH(
        {
            setAssertHandler([](const AssertFailure&) {});
            checkedHalf(7);
        },
        "failed: pass an even number");
}

}  // namespace
}  // namespace th::test
