/*
 * Reduces the data that scenes are built from to one short text, so that two folders can be
 * compared by their fingerprints. It first collects relative paths in a sorted set: the build
 * list, the scenes that list names, and what lies under two folders. It then feeds each path, size
 * and contents through a single running hash, so a renamed file changes the input just as an
 * edited one does.
 */
#include "platform/resources/DataFingerprint.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

namespace th {
namespace {

namespace fs = std::filesystem;

struct Fnv1a {
    std::uint64_t h = 1469598103934665603ull;
    void add(const char* data, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            // Without the cast, bytes above 127 would be sign-extended where char is signed, and
            // the hash would differ between platforms.
            h ^= static_cast<unsigned char>(data[i]);
            h *= 1099511628211ull;
        }
    }
    void add(const std::string& s) { add(s.data(), s.size()); }
};

bool readFile(const fs::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

/// Every regular file under `root`/`folder`, as paths relative to `root`
/// with '/' between their parts.
void addFolder(const fs::path& root, const char* folder, std::set<std::string>& files) {
    std::error_code ec;
    fs::recursive_directory_iterator it(root / folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, so an entry whose type cannot be read is skipped without ending the
        // walk.
        std::error_code typeError;
        if (it->is_regular_file(typeError)) files.insert(it->path().lexically_relative(root).generic_string());
    }
}

}  // namespace

std::string dataFingerprint(const fs::path& dataRoot) {
    std::set<std::string> files;  // sorted: the same files give the same order on every system
    files.insert("scenes/build.json");
    std::string buildList;
    if (readFile(dataRoot / "scenes" / "build.json", buildList)) {
        // Parsing without exceptions: a malformed list fails the is_object() test and adds no
        // scenes, yet its bytes are still hashed below.
        auto j = nlohmann::json::parse(buildList, nullptr, false);
        if (j.is_object() && j.contains("scenes") && j["scenes"].is_array()) {
            for (const auto& scene : j["scenes"]) {
                if (scene.is_string())
                    files.insert(fs::path(scene.get<std::string>()).lexically_normal().generic_string());
            }
        }
    }
    addFolder(dataRoot, "templates", files);
    addFolder(dataRoot, "maps", files);

    Fnv1a hash;
    std::string contents;
    for (const std::string& file : files) {
        // Path, length and bytes, each ended, so that no two lists of files
        // run together into the same stream.
        hash.add(file);
        hash.add("", 1);
        // The buffer is reused and readFile leaves it untouched when opening fails, so without
        // clearing, the previous file's bytes would be hashed again.
        if (!readFile(dataRoot / file, contents)) contents.clear();
        hash.add(std::to_string(contents.size()));
        hash.add("", 1);
        hash.add(contents);
    }
    char out[32];
    std::snprintf(out, sizeof out, "fnv1a64:%016llx", static_cast<unsigned long long>(hash.h));
    return out;
}

}  // namespace th
