#include "platform/core/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace th {
namespace {

AssertHandler& handler() {
    static AssertHandler h;
    return h;
}

}  // namespace

AssertHandler setAssertHandler(AssertHandler h) {
    AssertHandler old = std::move(handler());
    handler() = std::move(h);
    return old;
}

void assertFailed(const char* condition, const char* message, const char* file, int line) {
    AssertFailure failure{condition, message, file, line};
    if (handler()) handler()(failure);
    // Straight to stderr, not through the log sink: tests often capture the
    // log, and this line must be seen on the way down.
    std::fprintf(stderr, "%s:%d: TH_ASSERT(%s) failed: %s\n", file, line, condition, message);
    std::fflush(stderr);
    std::abort();
}

}  // namespace th
