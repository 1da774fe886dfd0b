// Whole-file reads and writes for save files: bounded reads, atomic
// replacement, and keeping an unreadable file aside instead of losing it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace th {

/// Largest save file read; anything bigger is refused before it is read.
inline constexpr std::size_t maxSaveFileBytes = 4u << 20;  // = 4 MiB

/// Reads the whole file at `path` into `out`. On failure returns false and
/// says why in `error` (cannot open, a read error, larger than `maxBytes`).
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& out, std::string& error,
                   std::size_t maxBytes = maxSaveFileBytes);

/// Replaces the file at `path` with `bytes` atomically: writes a temporary
/// file in the same folder ("<path>.tmp.<process>.<n>", created exclusively
/// and never through a link), flushes it to the device, then renames it over
/// the old one, so a crash leaves the old file or the new one and never half
/// of one. On failure the old file is untouched, the temporary file is
/// removed, and `error` says why.
bool writeFileAtomic(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error);

/// Called with the path after every successful writeFileAtomic (the web
/// build copies its save folder to the browser's storage then). One hook;
/// an empty function removes it.
void setSaveWrittenHook(std::function<void(const std::string& path)> hook);

/// Renames `path` to the first free name "<path>.damaged-<n>" (n from 1) and
/// returns that name, or an empty string (and `error`) when it cannot.
std::string moveAside(const std::string& path, std::string& error);

/// Name of the lock file older builds keep in a save folder. This build
/// locks the folder itself, and takes this file's lock too when the file is
/// there, so that a copy of an older build on the same folder is seen.
inline constexpr const char* kLockFileName = ".tarnhold-lock";

/// One running game's hold on its save folder: an exclusive lock on the
/// folder itself (on its directory, so nothing placed in the folder can
/// switch it off, and nothing is left behind), released when the object
/// goes and by the system when the process ends in any way. A second copy
/// of the game on the same folder is told so instead of overwriting the
/// first one's saves.
class FolderLock {
public:
    enum class Result {
        Held,         // the lock is ours
        Busy,         // another process holds it; `message` says which and what to do
        Unavailable,  // the folder cannot be opened or locked (missing, no lock support); `message` says why
    };
    FolderLock();
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    /// Takes the lock of `folder` without waiting (Held at once when this
    /// object holds one already). Once held, the temporary files that
    /// stopped copies left behind are removed (see isStaleTemporary).
    Result acquire(const std::string& folder, std::string& message);
    bool held() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// Whether the folder entry `name` is a temporary file of an atomic write
/// ("<file>.tmp.<process>.<n>") whose writer is gone: a regular file, owned
/// by this user, named by a process that no longer runs. Anything else,
/// such as "holiday.tmp.jpg" or a live process's write (this one's too), is
/// not ours to remove.
bool isStaleTemporary(int folderFd, const char* name);

}  // namespace th
