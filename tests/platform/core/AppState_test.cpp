#include <gtest/gtest.h>

#include <vector>

#include "platform/core/AppState.h"
#include "platform/core/CoreTestSupport.h"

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

// A browser's page is never closed by its game: with a quit handler a
// request to quit goes to it and the run goes on.
class QuitHandlerTest : public test::EngineTest {};

TEST_F(QuitHandlerTest, AHandlerTakesRequestsToQuitInPlaceOfEndingTheRun) {
    EXPECT_TRUE(appCanQuit());
    EXPECT_FALSE(handleQuitRequest());
    int asked = 0;
    setQuitHandler([&] { ++asked; });
    EXPECT_FALSE(appCanQuit());
    engine->requestQuit();
    engine->requestQuit();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(engine->quitRequested());
    setQuitHandler(nullptr);
    EXPECT_TRUE(appCanQuit());
    engine->requestQuit();
    EXPECT_TRUE(engine->quitRequested());
    EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace th
