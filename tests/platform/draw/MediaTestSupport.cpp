/*
 * Turns a bitmap into one string per pixel row by comparing its pixels with a palette.
 */
#include "platform/draw/MediaTestSupport.h"

namespace th::test {

std::vector<std::string> asciiRows(const Bitmap& b, const std::vector<std::pair<char, Rgba8>>& palette) {
    std::vector<std::string> rows;
    for (int y = 0; y < b.height(); ++y) {
        std::string row;
        for (int x = 0; x < b.width(); ++x) {
            char ch = '?';
            // The search runs on after a match, so a colour listed twice takes its later
            // character.
            for (const auto& [c, col] : palette) {
                if (b.at(x, y) == col) ch = c;
            }
            row.push_back(ch);
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace th::test
