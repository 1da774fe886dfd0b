// The one temporary-folder helper of the tests. Test programs of several
// build folders run side by side (ctest -j, seven worktrees), so every
// folder is made unique by mkdtemp, never by a fixed name.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace th::test {

/// A fresh, empty folder under the system temp folder named
/// `prefix` + six random characters. The caller removes it.
inline std::filesystem::path uniqueTempDir(const std::string& prefix = "tarnhold-") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::filesystem::filesystem_error("mkdtemp", pattern, std::error_code(errno, std::generic_category()));
    return pattern;
}

/// Removes a folder and everything in it, read-only parts too; errors ignored.
inline void removeTempDir(const std::filesystem::path& dir) {
    std::error_code ec;
    if (dir.empty()) return;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ec);
    }
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir, ec);
}

/// A unique temporary folder that lives as long as the object.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "tarnhold-") : path_(uniqueTempDir(prefix)) {}
    ~TempDir() { removeTempDir(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string string() const { return path_.string(); }
    /// A path inside the folder.
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace th::test
