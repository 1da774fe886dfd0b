// The event log reports a write it could not make instead of losing lines.
#include <gtest/gtest.h>

#include "devtools/EventLog.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace {

TEST(EventLog, AFullDiskClosesTheLogAndFailsTheRun) {
    std::vector<std::string> logs;
    auto old = th::setLogSink([&](th::LogLevel, std::string_view m) { logs.emplace_back(m); });
    th::Engine engine;
    ASSERT_TRUE(EventLog::open("/dev/full"));  // opens, but every write fails
    EventLog::write("mode", {{"mode", "Playing"}});
    EXPECT_TRUE(EventLog::failed());
    EXPECT_FALSE(EventLog::isOpen());
    EXPECT_EQ(EventLog::linesWritten(), 0);
    EXPECT_TRUE(engine.quitRequested());
    EXPECT_EQ(engine.exitCode(), 1);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("events: cannot write /dev/full: No space left on device"), std::string::npos) << logs[0];
    EventLog::write("mode");  // nothing more once closed
    EXPECT_EQ(logs.size(), 1u);
    th::setLogSink(old);
}

}  // namespace
