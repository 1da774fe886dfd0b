#include "platform/net/DeviceId.h"

#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <random>
#include <span>

#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/save/SaveFile.h"

#if !defined(__EMSCRIPTEN__) && !defined(TARNHOLD_NO_THREADS)
#define TARNHOLD_DEVICE_ID_THREAD 1
#endif

namespace th {
namespace {

std::string makeIdentifier() {
    // Not the game's seeded generator: ids of different devices must differ.
    std::random_device source;
    static constexpr char hex[] = "0123456789abcdef";
    std::string id;
    for (int word = 0; word < 4; ++word) {
        std::uint32_t bits = source();
        for (int nibble = 0; nibble < 8; ++nibble, bits >>= 4) id += hex[bits & 15];
    }
    return id;
}

// The first line of the file; "" when it cannot be read (a FIFO or a
// device in its place is refused without waiting).
std::string readIdentifier(const std::filesystem::path& file) {
    std::string text, error;
    if (!readRegularFile(file.string(), text, error, 4096)) return {};
    return text.substr(0, text.find('\n'));
}

// Written atomically (see writeFileAtomic), so that a run cut short never
// leaves half an id behind (which would change the id on the next run).
bool storeIdentifier(const std::string& folder, const std::filesystem::path& file, const std::string& id) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string line = id + "\n";
    std::string error;
    return writeFileAtomic(file.string(), std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()),
                           error);
}

// Ids that could not be stored, by data folder: they last for the run.
std::map<std::string, std::string>& unstored() {
    static std::map<std::string, std::string> ids;
    return ids;
}

void remember(const std::string& folder, const std::filesystem::path& file, const std::string& id) {
    logWarning(file.string() + ": cannot be written; the device identifier lasts for this run only");
    unstored()[folder] = id;
}

#ifdef TARNHOLD_DEVICE_ID_THREAD
// A new id on its way to the disk. The atomic write waits for the disk
// (tens of milliseconds on a busy one), so a worker does it and the frame
// that asked goes on; the next call waits for it before it reads the file.
struct Storing {
    std::string folder;
    std::filesystem::path file;
    std::string id;
    std::future<bool> stored;
};

std::optional<Storing>& storing() {
    static std::optional<Storing> pending;
    return pending;
}

void finishStoring() {
    std::optional<Storing>& pending = storing();
    if (!pending) return;
    Storing done = std::move(*pending);
    pending.reset();
    if (!done.stored.get()) remember(done.folder, done.file, done.id);
}
#endif

}  // namespace

bool isDeviceIdentifier(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string deviceIdentifier() {
    // Read on every call (a few per game): the file is the one truth, and
    // the data folder may change (--save-dir, tests). Only an id that could
    // not be stored is remembered here, per folder.
#ifdef TARNHOLD_DEVICE_ID_THREAD
    finishStoring();
#endif
    const std::string folder = persistentDataPath();
    if (auto it = unstored().find(folder); it != unstored().end()) return it->second;

    std::filesystem::path file = std::filesystem::path(folder) / kDeviceIdFile;
    std::error_code ec;
    bool exists = std::filesystem::exists(std::filesystem::symlink_status(file, ec));
    std::string id = exists ? readIdentifier(file) : std::string();
    if (!isDeviceIdentifier(id)) {
        if (exists) logWarning(file.string() + ": not a device identifier; a new one is made");
        id = makeIdentifier();
#ifdef TARNHOLD_DEVICE_ID_THREAD
        storing() = Storing{folder, file, id, std::async(std::launch::async, storeIdentifier, folder, file, id)};
#else
        if (!storeIdentifier(folder, file, id)) remember(folder, file, id);
#endif
    }
    return id;
}

void flushDeviceIdentifier() {
#ifdef TARNHOLD_DEVICE_ID_THREAD
    finishStoring();
#endif
}

}  // namespace th
