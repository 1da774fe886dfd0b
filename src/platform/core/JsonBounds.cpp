/*
 * Measures how deeply JSON text nests in one pass over its characters, with a counter instead of
 * recursion, so deep input costs the check no extra stack.
 */
#include "platform/core/JsonBounds.h"

namespace th {

std::size_t jsonDepth(std::string_view text, std::size_t limit) {
    std::size_t depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > deepest) {
                    deepest = depth;
                    if (deepest > limit) return limit + 1;
                }
                break;
            case ']':
            case '}':
                // A stray closing bracket must not wrap the unsigned counter around.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return deepest;
}

std::string jsonDepthProblem(std::string_view text, std::size_t limit) {
    if (jsonDepth(text, limit) <= limit) return "";
    return "nested more than " + std::to_string(limit) + " deep";
}

}  // namespace th
