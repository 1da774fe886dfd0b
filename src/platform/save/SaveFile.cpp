#include "platform/save/SaveFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace th {
namespace {

std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

/// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

std::string folderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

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
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) {
        error = systemError("cannot open", path);
        return false;
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) {
        error = systemError("cannot inspect", path);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + " is not a regular file";
        return false;
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        error = path + " is " + std::to_string(st.st_size) + " bytes, more than a save file can be (" + std::to_string(maxBytes) + ")";
        return false;
    }
    out.assign(static_cast<std::size_t>(st.st_size), 0);
    std::size_t done = 0;
    // Read to the end even if the file changed size since fstat, but never past the limit.
    for (;;) {
        if (done == out.size()) {
            if (out.size() >= maxBytes) break;
            out.resize(std::min(maxBytes, out.size() + 4096));
        }
        ssize_t n = ::read(f.fd, out.data() + done, out.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = systemError("cannot read", path);
            return false;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return true;
}

namespace {
std::function<void(const std::string&)>& saveWrittenHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}
}  // namespace

bool writeFileAtomic(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error) {
    std::string temp = path + ".tmp";
    Fd f{::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
    if (f.fd < 0) {
        error = systemError("cannot create", temp);
        return false;
    }
    if (!writeAll(f.fd, bytes) || ::fsync(f.fd) != 0) {
        error = systemError("cannot write", temp);
        ::unlink(temp.c_str());
        return false;
    }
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
        if (::lstat(aside.c_str(), &st) == 0) continue;
        if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
        error = systemError("cannot rename", path);
        return {};
    }
    error = "no free name to keep " + path + " aside";
    return {};
}

}  // namespace th
