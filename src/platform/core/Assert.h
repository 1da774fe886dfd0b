// Contract checks of the engine. TH_ASSERT(condition, message) checks a
// precondition the caller must meet; the message says what the caller should
// do instead ("create a th::Engine first"). A failure goes to one replaceable
// handler, as log lines go to the log sink: by default it writes the file,
// line, condition and message to stderr and aborts.
//
// Checks stay on in every build type: each is one branch on a value at hand,
// and a broken contract would otherwise go on as undefined behaviour.
#pragma once

#include <functional>
#include <string_view>

namespace th {

/// What a failed check reports.
struct AssertFailure {
    std::string_view condition;  // the checked expression, as written
    std::string_view message;    // what the caller should do about it
    std::string_view file;
    int line = 0;
};

using AssertHandler = std::function<void(const AssertFailure&)>;

/// Replaces the handler; an empty function restores the default (stderr,
/// then abort). A handler may throw to unwind (tests that check a contract
/// without a death test); when it returns, the program aborts. Returns the
/// old handler.
AssertHandler setAssertHandler(AssertHandler handler);

/// Reports a failed check to the handler. Use TH_ASSERT.
[[noreturn]] void assertFailed(const char* condition, const char* message, const char* file, int line);

}  // namespace th

#define TH_ASSERT(condition, message) \
    ((condition) ? static_cast<void>(0) : ::th::assertFailed(#condition, message, __FILE__, __LINE__))
