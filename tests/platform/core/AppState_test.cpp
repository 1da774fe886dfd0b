/*
 * Checks that suspend listeners are called only when the state really changes, in the order added,
 * until removed by id.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/AppState.h"

namespace th {
namespace {

TEST(AppState, ListenersHearEachChangeOnceInTheOrderAddedUntilRemoved) {
    std::vector<int> heard;
    // Suspending records 1 or 2, resuming ten times that, so the final 20 shows b alone heard the
    // resume.
    int a = addAppStateListener([&](bool s) { heard.push_back(s ? 1 : 10); });
    int b = addAppStateListener([&](bool s) { heard.push_back(s ? 2 : 20); });
    notifyAppSuspended(true);
    notifyAppSuspended(true);  // the same news again: nobody is told
    EXPECT_TRUE(appSuspended());
    removeAppStateListener(a);
    notifyAppSuspended(false);
    removeAppStateListener(b);
    notifyAppSuspended(true);
    notifyAppSuspended(false);
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 20}));
    EXPECT_FALSE(appSuspended());
}

}  // namespace
}  // namespace th
