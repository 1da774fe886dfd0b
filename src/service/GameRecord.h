// The input record a finished game may carry: the JSON-lines text that the
// game's --record-input writes (a header line, then one line per frame),
// gzip-compressed and sent as standard, padded base64 in the post's
// "record" field. Everything here reads outside input, so every step is
// bounded: the encoded size, the inflated size, the header's length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace th::service {

inline constexpr std::size_t kMaxRecordField = 384 * 1024;       // base64 characters in a post
inline constexpr std::size_t kMaxRecordText = 64 * 1024 * 1024;  // the inflated record, bytes
inline constexpr std::size_t kMaxRecordHeader = 4096;            // the header line, bytes
inline constexpr std::size_t kMaxRecordTag = 64;                 // "version" and "data", characters
inline constexpr int kRecordFormat = 1;                          // the header's "tarnhold-record"

/// Standard base64 with padding, no line breaks.
std::string encodeBase64(std::string_view bytes);
/// Strict standard base64: a multiple of 4 characters of the alphabet,
/// '=' only as the last one or two. nullopt for anything else.
std::optional<std::string> decodeBase64(std::string_view text);

/// One gzip member of `text` (for tests, benchmarks and tools).
std::string gzipText(std::string_view text);
/// Inflates one gzip member. Stops at the first newline when `firstLine`
/// (the header alone), else reads the whole member and refuses trailing
/// bytes. nullopt with the reason in `error` for data that is not gzip, is
/// cut off, fails its check or inflates past `limit` bytes.
std::optional<std::string> gunzipText(std::string_view gz, std::size_t limit, bool firstLine, std::string* error);

/// What a record's header says.
struct RecordHeader {
    std::uint64_t seed = 0;
    int scene = 0;
    std::string version;        // the build's version, as its --version prints it
    std::string data;           // the fingerprint of the build's game data
    int width = 0, height = 0;  // the screen the game was played on, in pixels (0: not given)
};

/// Reads a header line: {"tarnhold-record":1,"seed":S,"scene":N,"version":V,"data":D}
/// with an optional "screen":[W,H] (pixels, 16 to 4096 each, the taps'
/// screen). nullopt with the reason in `error` otherwise.
std::optional<RecordHeader> readRecordHeader(std::string_view line, std::string* error);

/// The header of a posted record field: decoded, its first line inflated and
/// read. nullopt with the reason in `error` (too long, not base64, not gzip,
/// no header).
std::optional<RecordHeader> readPostedRecordHeader(std::string_view field, std::string* error);

}  // namespace th::service
