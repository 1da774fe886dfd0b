// Limits checked on JSON text before it is parsed. A parsed tree costs tens
// of bytes per value and its copies recurse once per level of nesting, so
// the text's size and depth are what bound the memory and the stack a
// parse takes: every JSON file and line the engine reads is held to both.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace th {

/// Deepest nesting of arrays and objects the engine parses. A scene's
/// objects nest at most 64 deep, which its file spells in about 130
/// levels; a replay frame's input needs four.
inline constexpr std::size_t kMaxJsonDepth = 256;

/// The depth of the deepest array or object in `text`, brackets inside
/// strings not counted, without parsing it; counting stops past `limit`
/// (returns limit + 1). Malformed text gets a depth too: the parser
/// refuses it afterwards.
std::size_t jsonDepth(std::string_view text, std::size_t limit = kMaxJsonDepth);

/// "" when `text` nests at most `limit` deep, else why it is refused
/// ("nested more than 256 deep").
std::string jsonDepthProblem(std::string_view text, std::size_t limit = kMaxJsonDepth);

}  // namespace th
