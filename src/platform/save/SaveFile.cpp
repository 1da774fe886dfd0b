/*
 * Reads, replaces and sets aside save files through POSIX calls, and holds a lock on their folder.
 * A write goes to a temporary file that is flushed, closed and renamed over the target, after
 * which the hook is told. Temporary names carry a common mark, by which FolderLock finds leftovers
 * once it holds the lock. Failures are reported as text built from errno.
 */
#include "platform/save/SaveFile.h"

#include "platform/core/Files.h"

#include <algorithm>
#include <atomic>
#include <dirent.h>
#include <sys/file.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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

struct FolderLock::State {
    int fd = -1;
};

FolderLock::FolderLock() : state_(std::make_unique<State>()) {}

FolderLock::~FolderLock() {
    // Closing the descriptor releases the lock; the file stays for the next owner.
    if (state_->fd >= 0) ::close(state_->fd);
}

FolderLock::Result FolderLock::acquire(const std::string& folder, std::string& message) {
    const std::string path = folder + "/" + kLockFileName;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        message = systemError("cannot create the lock file", path) + "; going on without one";
        return Result::Unavailable;
    }
    // From here every early return closes the descriptor; only success hands it over to state_.
    Fd file{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        message = path + " is not a regular file; going on without a lock";
        return Result::Unavailable;
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK. Any other error means that locking
    // itself does not work here, which is Unavailable and not Busy.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            message = systemError("cannot lock", path) + "; going on without a lock";
            return Result::Unavailable;
        }
        // The owner's process id is only a help for the message. Everything but digits is dropped,
        // so "1234\n" becomes "1234", and an empty file leaves the number out.
        char owner[32] = {};
        ssize_t n = ::pread(fd, owner, sizeof owner - 1, 0);
        std::string pid = n > 0 ? std::string(owner, static_cast<std::size_t>(n)) : std::string();
        pid.erase(std::remove_if(pid.begin(), pid.end(), [](char c) { return c < '0' || c > '9'; }), pid.end());
        message = "the save folder " + folder + " is in use by another running copy of the game" +
                  (pid.empty() ? std::string() : " (process " + pid + ")") +
                  "; close that copy first, or start this one with another --save-dir";
        return Result::Busy;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Failure is ignored because the lock, not the text in the file, is what keeps others out.
    if (::ftruncate(fd, 0) == 0) writeAll(fd, std::span(reinterpret_cast<const std::uint8_t*>(pid.data()), pid.size()));
    state_->fd = file.release();
    // Only after the lock is held: earlier, this could delete a temporary file that a running copy
    // is still writing.
    removeStaleTemporaries(folder);
    return Result::Held;
}

bool FolderLock::held() const { return state_->fd >= 0; }

void FolderLock::removeStaleTemporaries(const std::string& folder) {
    // Only the owner of the folder writes into it, so every temporary file
    // there was left by a copy that stopped in the middle of a save.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (dirent* e = ::readdir(dir)) {
        std::string_view name = e->d_name;
        if (name.find(kTempMark) == std::string_view::npos) continue;
        ::unlinkat(::dirfd(dir), e->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace th
