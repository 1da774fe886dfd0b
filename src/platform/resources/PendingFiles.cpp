/*
 * Keeps one process-wide table of files still on their way, keyed by normalised path so that
 * different spellings of a path meet in one entry. Marking adds or replaces entries, arrival
 * erases them, and the queries about a single path go through one shared look-up. The awaited flag
 * is independent of the table.
 */
#include "platform/resources/PendingFiles.h"

#include <filesystem>
#include <map>

namespace th {
namespace {

struct Pending {
    std::map<std::string, PendingFile, std::less<>> files;  // by normal path
    bool awaited = false;
};

Pending& pending() {
    static Pending p;
    return p;
}

std::string normal(std::string_view path) { return std::filesystem::path(path).lexically_normal().string(); }

const PendingFile* find(std::string_view path) {
    const Pending& p = pending();
    // Spares the path normalisation when nothing is pending.
    if (p.files.empty()) return nullptr;
    auto it = p.files.find(normal(path));
    return it == p.files.end() ? nullptr : &it->second;
}

}  // namespace

void markFilesPending(const std::vector<std::string>& paths) {
    std::vector<PendingFile> files;
    files.reserve(paths.size());
    for (const std::string& p : paths) files.push_back(PendingFile{p});
    markFilesPending(files);
}

void markFilesPending(const std::vector<PendingFile>& files) {
    for (const PendingFile& f : files) {
        if (f.path.empty()) continue;
        PendingFile kept = f;
        kept.path = normal(f.path);
        // A size counts only when both sides are positive: 64 x 0 is stored as 0 x 0, which lets
        // pendingPictureSize test the width alone.
        if (kept.width <= 0 || kept.height <= 0) kept.width = kept.height = 0;
        pending().files.insert_or_assign(kept.path, std::move(kept));
    }
}

void markFilesArrived(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) pending().files.erase(normal(p));
}

bool filePending(std::string_view path) { return find(path) != nullptr; }

bool fileAwaited(std::string_view path) {
    const PendingFile* f = find(path);
    return f && !f->late;
}

bool pendingPictureSize(std::string_view path, int& width, int& height) {
    const PendingFile* f = find(path);
    // On false, width and height keep the caller's values.
    if (!f || f->width <= 0) return false;
    width = f->width;
    height = f->height;
    return true;
}

std::size_t pendingFileCount() { return pending().files.size(); }

void noteFilesAwaited() { pending().awaited = true; }

// Reading clears the flag, so several notes between two calls are reported once.
bool takeFilesAwaited() {
    bool was = pending().awaited;
    pending().awaited = false;
    return was;
}

}  // namespace th
