// One small log facility: a level and a message, written to stderr by
// default. Tests replace the sink to capture or silence messages.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace th {

enum class LogLevel { Debug, Info, Warning, Error };

using LogSink = std::function<void(LogLevel, std::string_view)>;

/// Writes one line. Messages below the minimum level are dropped.
void log(LogLevel level, std::string_view message);
inline void logInfo(std::string_view m) { log(LogLevel::Info, m); }
inline void logWarning(std::string_view m) { log(LogLevel::Warning, m); }
inline void logError(std::string_view m) { log(LogLevel::Error, m); }

/// Replaces the sink; an empty function restores the stderr sink. Returns the old one.
LogSink setLogSink(LogSink sink);
void setMinimumLogLevel(LogLevel level);  // = LogLevel::Info

}  // namespace th
