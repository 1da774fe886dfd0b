// For the benchmark programs that run the game's scenes: no log output, the
// source and generated data folders, and a persistent-data folder of their
// own under the system temp folder, removed afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"

namespace bench {

struct Quiet {
    explicit Quiet(const std::string& name) {
        old = th::setLogSink([](th::LogLevel, std::string_view) {});
        th::setDataSearchPath({TARNHOLD_DATA_DIR, TARNHOLD_GEN_DIR});
        dir = std::filesystem::temp_directory_path() / ("tarnhold-bench-" + name);
        std::filesystem::create_directories(dir);
        th::setPersistentDataPath(dir.string());
    }
    ~Quiet() {
        th::setLogSink(old);
        std::filesystem::remove_all(dir);
    }
    th::LogSink old;
    std::filesystem::path dir;
};

}  // namespace bench
