// Reading a user's files without being stalled or misled by what is there:
// a FIFO, a device or a folder in place of a file is refused at once
// instead of blocking the game, and a file larger than its limit is refused
// before it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace th {

/// Reads the whole regular file at `path` into `out`. The file is opened
/// without blocking and refused unless it is a regular file. On failure
/// returns false and says why in `error` (cannot open, not a regular file,
/// a read error, larger than `maxBytes`).
bool readRegularFile(const std::string& path, std::vector<std::uint8_t>& out, std::string& error, std::size_t maxBytes);
bool readRegularFile(const std::string& path, std::string& out, std::string& error, std::size_t maxBytes);

/// `text` made safe to print: control characters, backslashes and bytes that
/// are not valid UTF-8 become \n, \t, \\, \xNN escapes; valid UTF-8 text
/// passes unchanged.
std::string escapeForDisplay(std::string_view text);

}  // namespace th
