// Reading what the development tools write.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace th::test {

/// Every line of a JSON-lines file, parsed; a line that is not JSON fails
/// the running test and is kept as a discarded value.
inline std::vector<nlohmann::json> readJsonLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << line;
        out.push_back(j);
    }
    return out;
}

}  // namespace th::test
