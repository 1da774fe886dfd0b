#include "platform/core/Log.h"

#include <cstdio>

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
    if (sink()) {
        sink()(level, message);
        return;
    }
    std::fprintf(stderr, "[%s] %.*s\n", levelName(level), static_cast<int>(message.size()), message.data());
}

LogSink setLogSink(LogSink s) {
    LogSink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

void setMinimumLogLevel(LogLevel level) { minimumLevel() = level; }

}  // namespace th
