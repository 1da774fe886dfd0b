// Mutations of JSON text for the fuzzers of the engine's text inputs
// (replay records, scene data): the changes that break JSON readers and the
// code behind them. Used by the bounded gtest runs; libFuzzer brings its own.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace th::fuzz {

/// One random change to `text`: a flipped byte, a token that readers get
/// wrong (brackets, quotes, huge or odd numbers, nesting), a cut, a
/// deletion or a repeated range.
inline void mutateText(std::string& text, std::mt19937& rng) {
    auto pick = [&](std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    static const char* tokens[] = {"[",
                                   "]",
                                   "{",
                                   "}",
                                   "\"",
                                   ",",
                                   ":",
                                   "null",
                                   "true",
                                   "-1",
                                   "0",
                                   "1e300",
                                   "-1e300",
                                   "3e38",
                                   "1e-320",
                                   "4294967296",
                                   "NaN",
                                   "\"\"",
                                   "[[[[[[[[",
                                   "]]]]",
                                   "{\"a\":{\"a\":",
                                   "\\u0000",
                                   "\\\\",
                                   "\"#x\"",
                                   "\"templates/none.json\"",
                                   "9223372036854775808",
                                   "-0",
                                   "2.5"};
    switch (pick(6)) {
        case 0:
            if (!text.empty()) text[pick(text.size())] ^= static_cast<char>(1u << pick(8));
            break;
        case 1: text.insert(pick(text.size() + 1), tokens[pick(std::size(tokens))]); break;
        case 2:
            if (!text.empty()) {
                const std::size_t at = pick(text.size());
                text.replace(at, 1 + pick(8), tokens[pick(std::size(tokens))]);
            }
            break;
        case 3: text.resize(pick(text.size() + 1)); break;
        case 4:
            if (!text.empty()) text.erase(pick(text.size()), 1 + pick(32));
            break;
        default:
            if (!text.empty()) {
                const std::size_t at = pick(text.size());
                const std::string copy = text.substr(at, 1 + pick(64));
                text.insert(pick(text.size() + 1), copy);
            }
            break;
    }
}

}  // namespace th::fuzz
