/*
 * Drops messages below the minimum level, escapes the rest and hands them to the installed sink,
 * or to stderr when none is set. Sink and level are function-local statics, built on first use, so
 * logging also works during static initialisation.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <string>

#include "platform/core/Files.h"

namespace th {
namespace {

LogSink& sink() {
    static LogSink s;
    return s;
}
LogLevel& minimumLevel() {
    static LogLevel l = LogLevel::Info;
    return l;
}

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

}  // namespace

void log(LogLevel level, std::string_view message) {
    if (level < minimumLevel()) return;
    // Messages quote names and bytes from files; none may steer the terminal.
    const std::string safe = escapeForDisplay(message);
    if (sink()) {
        // The sink gets a view of a local string, so it must copy any text it keeps.
        sink()(level, safe);
        return;
    }
    std::fprintf(stderr, "[%s] %s\n", levelName(level), safe.c_str());
}

LogSink setLogSink(LogSink s) {
    LogSink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

void setMinimumLogLevel(LogLevel level) { minimumLevel() = level; }

}  // namespace th
