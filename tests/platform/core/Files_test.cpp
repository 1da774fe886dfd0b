// Text from files made safe to print, in messages and the log.
#include <gtest/gtest.h>

#include "platform/core/Files.h"
#include "platform/core/Log.h"

namespace th {
namespace {

TEST(EscapeForDisplay, ControlBytesAndBrokenUtf8BecomeEscapesAndTextStays) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain text", "plain text"},
        {"\xC3\xBC ok \xE2\x82\xAC \xF0\x9F\x90\x9F",
         "\xC3\xBC ok \xE2\x82\xAC \xF0\x9F\x90\x9F"},  // valid UTF-8 stays
        {"a\x1b[31mred", "a\\x1b[31mred"},
        {"bell\x07", "bell\\x07"},
        {"line\nbreak\ttab\rret", "line\\nbreak\\ttab\\rret"},
        {"back\\slash", "back\\\\slash"},
        {"\xff\xfe", "\\xff\\xfe"},
        {"\xC3", "\\xc3"},                    // cut short
        {"\xC0\xAF", "\\xc0\\xaf"},           // overlong
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},  // a surrogate
        {"\xC2\x9B"
         "2J",
         "\\u009b2J"},  // a C1 control (CSI)
        {std::string("nul\0byte", 8), "nul\\x00byte"},
    };
    for (const auto& c : cases) EXPECT_EQ(escapeForDisplay(c.in), c.out) << c.out;
}

TEST(EscapeForDisplay, TheLogNeverPassesRawBytes) {
    std::string seen;
    auto old = setLogSink([&](LogLevel, std::string_view m) { seen = m; });
    logError("save file holds \x1b]0;title\x07 and \xff");
    setLogSink(old);
    EXPECT_EQ(seen, "save file holds \\x1b]0;title\\x07 and \\xff");
}

}  // namespace
}  // namespace th
