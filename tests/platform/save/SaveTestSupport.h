// Helpers for tests that touch save files: a fresh persistent data folder
// per test, captured log lines, and file access.
#pragma once

#include "TempDir.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace th::test {

inline std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// The file names in `folder`, sorted.
inline std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// Limits the size of files this process may write while it lives, so that
/// writes fail as on a full disk (with EFBIG instead of ENOSPC).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a killed process
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit{bytes, old_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
};

/// A fixture with an empty persistent data folder of its own and the log
/// captured in `logLines` (errors and warnings only).
class SaveFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldFolder_ = persistentDataPath();
        folder = uniqueTempDir("tarnhold-save-").string();
        setPersistentDataPath(folder);
        oldSink_ = setLogSink([this](LogLevel level, std::string_view m) {
            if (level >= LogLevel::Warning) logLines.emplace_back(m);
        });
    }
    void TearDown() override {
        setLogSink(oldSink_);
        setPersistentDataPath(oldFolder_);  // not the folder removed next
        removeTempDir(folder);
    }

    std::string file(const std::string& name) const { return folder + "/" + name; }

    std::string folder;
    std::vector<std::string> logLines;

private:
    LogSink oldSink_;
    std::string oldFolder_;
};

}  // namespace th::test
