#include "platform/save/SaveFile.h"

#include "platform/core/Files.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace th {
namespace {

// Reads errno, so it must run before any other call that could change it; that is why the error
// paths build their message before they unlink.
std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

/// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    // Gives up ownership without closing, for a caller that wants to check the result of close or
    // keep the descriptor.
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so the result can always be opened as
// a directory.
std::string folderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// removeStaleTemporaries deletes any file whose name contains this mark, so no file meant to last
// may have it in its name.
constexpr const char* kTempMark = ".tmp.";  // "<file>.tmp.<pid>.<serial>"

// write may take only part of the data or be interrupted by a signal, so the loop goes on from the
// first unwritten byte until all are out.
bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& out, std::string& error, std::size_t maxBytes) {
    return readRegularFile(path, out, error, maxBytes);
}

namespace {
// A static inside a function is built on first use, so the hook can be set during start-up
// whatever the order of static initialisation.
std::function<void(const std::string&)>& saveWrittenHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}
}  // namespace

bool writeFileAtomic(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error) {
    // The temporary file is created exclusively under a name of this process
    // and never through a link, so neither a planted link nor a second copy
    // of the game writing the same file can redirect or mix up the bytes.
    static std::atomic<unsigned> serial{0};
    std::string temp;
    Fd f;
    // Only a name that already exists is worth another try, and serial gives a new one each time.
    // Any other error would repeat, so it ends the loop.
    for (int attempt = 0; attempt < 16 && f.fd < 0; ++attempt) {
        temp = path + kTempMark + std::to_string(::getpid()) + "." + std::to_string(serial++);
        f.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (f.fd < 0 && errno != EEXIST) break;
    }
    if (f.fd < 0) {
        error = systemError("cannot create", temp);
        return false;
    }
    // The data must reach the device before the rename; otherwise a crash could leave the final
    // name on an incomplete file.
    if (!writeAll(f.fd, bytes) || ::fsync(f.fd) != 0) {
        error = systemError("cannot write", temp);
        ::unlink(temp.c_str());
        return false;
    }
    // close can report a late write error, so its result counts. release comes first so that ~Fd
    // does not close the same number again.
    if (::close(f.release()) != 0) {
        error = systemError("cannot write", temp);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = systemError("cannot replace", path);
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here leaves a complete file either way.
    Fd dir{::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0) ::fsync(dir.fd);
    if (saveWrittenHook()) saveWrittenHook()(path);
    return true;
}

void setSaveWrittenHook(std::function<void(const std::string& path)> hook) { saveWrittenHook() = std::move(hook); }

std::string moveAside(const std::string& path, std::string& error) {
    for (int n = 1; n <= 1000; ++n) {
        std::string aside = path + ".damaged-" + std::to_string(n);
        struct stat st {};
        // lstat does not follow links, so even a dangling link counts as a taken name and is not
        // overwritten by the rename.
        if (::lstat(aside.c_str(), &st) == 0) continue;
        if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
        error = systemError("cannot rename", path);
        return {};
    }
    error = "no free name to keep " + path + " aside";
    return {};
}

bool isStaleTemporary(int folderFd, const char* name) {
    // "<file>.tmp.<digits>.<digits>", with a file name in front.
    std::string_view n = name;
    auto mark = n.rfind(kTempMark);
    if (mark == std::string_view::npos || mark == 0) return false;
    std::string_view rest = n.substr(mark + std::strlen(kTempMark));
    auto dot = rest.find('.');
    if (dot == std::string_view::npos) return false;
    std::string_view pidText = rest.substr(0, dot), serial = rest.substr(dot + 1);
    auto digits = [](std::string_view t) {
        return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(pidText) || !digits(serial)) return false;
    pid_t pid = 0;
    auto [end, ec] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
    if (ec != std::errc() || end != pidText.data() + pidText.size() || pid <= 0) return false;
    struct stat st {};
    if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // A live process's write may be in flight: this process's own (another
    // thread's), or that of a copy writing without the folder's lock (an
    // older build). Only a writer that is gone left its file for good.
    if (pid == ::getpid()) return false;
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

namespace {

/// The process holding a lock on the file (device, inode), from the
/// system's lock table; empty when it cannot be told.
std::string lockHolder(const struct stat& st) {
#ifdef __EMSCRIPTEN__
    (void)st;
    return {};  // one page, one game: no lock table to ask
#else
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, " %02x:%02x:%llu ", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    Fd locks{::open("/proc/locks", O_RDONLY | O_CLOEXEC)};
    if (locks.fd < 0) return {};
    // The table is read whole, up to a bound: a busy system's runs long.
    std::string table;
    char chunk[4096];
    for (ssize_t n; table.size() < (1u << 20) && (n = ::read(locks.fd, chunk, sizeof chunk)) > 0;)
        table.append(chunk, static_cast<std::size_t>(n));
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; "1: -> FLOCK ..." is a waiter.
    for (std::size_t at = 0; at < table.size();) {
        std::size_t end = table.find('\n', at);
        if (end == std::string::npos) end = table.size();
        const std::string line = table.substr(at, end - at) + " ";
        at = end + 1;
        auto file = line.find(wanted);
        if (file == std::string::npos || line.find(" FLOCK ") == std::string::npos ||
            line.find(" -> ") != std::string::npos)
            continue;
        auto pidStart = line.rfind(' ', file - 1);
        if (pidStart == std::string::npos) continue;
        std::string pid = line.substr(pidStart + 1, file - pidStart - 1);
        if (!pid.empty() && std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
            pid != "0")
            return pid;
    }
    return {};
#endif
}

/// The process number an older build wrote into its lock file.
std::string pidInLockFile(int fd) {
    char owner[32] = {};
    ssize_t n = ::pread(fd, owner, sizeof owner - 1, 0);
    std::string pid = n > 0 ? std::string(owner, static_cast<std::size_t>(n)) : std::string();
    pid.erase(std::remove_if(pid.begin(), pid.end(), [](char c) { return c < '0' || c > '9'; }), pid.end());
    return pid;
}

std::string busyMessage(const std::string& folder, const std::string& pid) {
    return "the save folder " + folder + " is in use by another running copy of the game" +
           (pid.empty() ? std::string() : " (process " + pid + ")") +
           "; close that copy first, or start this one with another --save-dir";
}

void removeStaleTemporaries(int folderFd) {
    int fd = ::dup(folderFd);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    ::rewinddir(dir);
    while (dirent* e = ::readdir(dir)) {
        if (isStaleTemporary(folderFd, e->d_name)) ::unlinkat(folderFd, e->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace

struct FolderLock::State {
    int folder = -1;  // the locked directory
    int legacy = -1;  // an older build's lock file, locked too where it is a file
};

FolderLock::FolderLock() : state_(std::make_unique<State>()) {}

FolderLock::~FolderLock() {
    // Closing the descriptors releases the locks.
    if (state_->legacy >= 0) ::close(state_->legacy);
    if (state_->folder >= 0) ::close(state_->folder);
}

FolderLock::Result FolderLock::acquire(const std::string& folder, std::string& message) {
    if (held()) return Result::Held;
    Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0) {
        message = systemError("cannot open the save folder", folder);
        return Result::Unavailable;
    }
    if (::flock(dir.fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            message = systemError("cannot lock the save folder", folder) +
                      " (the file system may not support locks); start the game with a --save-dir on a local disk";
            return Result::Unavailable;
        }
        struct stat st {};
        message = busyMessage(folder, ::fstat(dir.fd, &st) == 0 ? lockHolder(st) : std::string());
        return Result::Busy;
    }
    // An older build on the same folder locks only its lock file. Whatever
    // else stands under that name (a folder, a FIFO, a link) is not a lock
    // anyone holds, and the folder's own lock is enough.
    Fd legacy{::openat(dir.fd, kLockFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    struct stat st {};
    if (legacy.fd >= 0 && ::fstat(legacy.fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (::flock(legacy.fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            message = busyMessage(folder, pidInLockFile(legacy.fd));
            return Result::Busy;
        }
        state_->legacy = legacy.release();
    }
    removeStaleTemporaries(dir.fd);
    state_->folder = dir.release();
    return Result::Held;
}

bool FolderLock::held() const { return state_->folder >= 0; }

}  // namespace th
