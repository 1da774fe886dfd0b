#include "platform/resources/PendingFiles.h"

#include <filesystem>
#include <set>

namespace th {
namespace {

struct Pending {
    std::set<std::string, std::less<>> paths;
    bool awaited = false;
};

Pending& pending() {
    static Pending p;
    return p;
}

std::string normal(std::string_view path) { return std::filesystem::path(path).lexically_normal().string(); }

}  // namespace

void markFilesPending(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) {
        if (!p.empty()) pending().paths.insert(normal(p));
    }
}

void markFilesArrived(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) pending().paths.erase(normal(p));
}

bool filePending(std::string_view path) {
    const Pending& p = pending();
    return !p.paths.empty() && p.paths.count(normal(path)) > 0;
}

std::size_t pendingFileCount() { return pending().paths.size(); }

void noteFilesAwaited() { pending().awaited = true; }

bool takeFilesAwaited() {
    bool was = pending().awaited;
    pending().awaited = false;
    return was;
}

}  // namespace th
